/*
 * Shows a PHY in the object tree and lets its settings be changed there. Settings run from the
 * Enabled and Mode properties to the PHY; link state comes the other way, when
 * handleEthernetLinkStatusChange() stores a copy from which Link, Speed and Duplexity compute
 * their values without bus access. That copy is shared under statusMutex_, while appliedMode_ is
 * shared by Mode and loadDefaultSettings() under the mode property's lock. After construction,
 * init() loads the settings or falls back to the defaults.
 */
#include "network/BasicEthernetPhyNode.h"

#include "runtime/CpuLog.h"
#include "runtime/Log.h"

#include <cstdio>

namespace {

// A row of kModeTable holds the arguments for the PHY's setPhyMode(). The mode is the index, so
// the rows must stay in the order of the PhyMode values: mode 3 picks {false, false, 100}.
struct ModeSettings
{
    bool autoNegotiation;
    bool fullDuplex;
    uint16_t speed;
};

// By PhyMode value.
constexpr ModeSettings kModeTable[] = {
    {true, true, 100},   {false, false, 10}, {false, true, 10},
    {false, false, 100}, {false, true, 100}, {false, true, 1000},
};

// A link that is down counts as disconnected whatever speed the status still carries. An unknown
// speed also gives 0.
int speedCode(const EthernetLinkStatus& status)
{
    if (!status.linkUp) {
        return 0;
    }
    switch (status.speed) {
        case 10:
            return 1;
        case 100:
            return 2;
        case 1000:
            return 3;
        default:
            return 0;
    }
}

int duplexCode(const EthernetLinkStatus& status)
{
    if (!status.linkUp) {
        return 0;
    }
    return status.fullDuplex ? 2 : 1;
}

}  // namespace

// Counts constructed nodes and is not lowered when one is destroyed. createNode() takes its value
// for the name.
uint8_t BasicEthernetPhyNode::instanceCounter = 0;
Log* BasicEthernetPhyNode::log = nullptr;

Log* BasicEthernetPhyNode::getLog()
{
    // The CPU log serves as long as no log has been set for these nodes.
    return log != nullptr ? log : CpuLog::getLog();
}

// Properties ------------------------------------------------------------------

BasicEthernetPhyNode::PropertyEnabled::PropertyEnabled(BasicEthernetPhyNode* node)
    : PropertyBool("Enabled"), node_(node)
{
    setManual("[\"true\" | \"false\"] Enable Port");
}

Bx3ErrorCodes_t BasicEthernetPhyNode::PropertyEnabled::getValue(bool* value)
{
    // During construction the stored value answers and the PHY is not asked. Later reads fetch the
    // power-down state from the PHY, so they show the hardware and not the last value set.
    if (!node_->constructed_) {
        return PropertyBool::getValue(value);
    }
    if (value == nullptr) {
        return BX3_INTERNAL_ERROR;
    }
    bool powerDown = false;
    const ErrorCode result = node_->phy_->getPowerDown(&powerDown);
    if (result.hasError()) {
        getLog()->log(Log::Error, kLogTag, 0, "Getting power down state failed with errorCode %d",
                      static_cast<int>(result.getValue()));
        return BX3_INTERNAL_ERROR;
    }
    *value = !powerDown;
    return BX3_OK;
}

Bx3ErrorCodes_t BasicEthernetPhyNode::PropertyEnabled::setValue(bool value)
{
    // Held from the read to the store, so that two writers cannot act on the same old state.
    LockGuard guard(getLock());
    bool powerDown = false;
    ErrorCode result = node_->phy_->getPowerDown(&powerDown);
    if (result.hasError()) {
        getLog()->log(Log::Error, kLogTag, 0, "Getting power down state failed with errorCode %d",
                      static_cast<int>(result.getValue()));
        return BX3_INTERNAL_ERROR;
    }
    // Enabled is the reverse of power-down, so equal flags mean the PHY is in the wrong state.
    // Enabling with powerDown true writes false; with powerDown already false, the PHY is not
    // written.
    if (powerDown == value) {
        result = node_->phy_->setPowerDown(!value);
        if (result.hasError()) {
            getLog()->log(Log::Error, kLogTag, 0,
                          "Setting power down state to %d failed with errorCode %d",
                          static_cast<int>(!value), static_cast<int>(result.getValue()));
            return BX3_INTERNAL_ERROR;
        }
    }
    // Reached only when the PHY is in the wanted state, so a failed access leaves the stored value
    // unchanged.
    return PropertyBool::setValue(value);
}

BasicEthernetPhyNode::PropertyMode::PropertyMode(BasicEthernetPhyNode* node)
    : PropertyInteger("Mode", 0), node_(node)
{
    setManual(
        "[\"0\" | \"1\" | \"2\" | \"3\" | \"4\"  | \"5\"] Autonegotiation or manual speed "
        "and duplexity (0=Autonegotiation; 1=10Mbps half-duplex; 2=10Mbps full-duplex; "
        "3=100Mbps half-duplex; 4=100Mbps full-duplex; 5=1000Mbps full-duplex)");
}

Bx3ErrorCodes_t BasicEthernetPhyNode::PropertyMode::getValue(int* value)
{
    if (value == nullptr) {
        return BX3_INTERNAL_ERROR;
    }
    // Gives the mode last applied, not a reading of the PHY's registers.
    LockGuard guard(getLock());
    *value = node_->appliedMode_;
    return BX3_OK;
}

Bx3ErrorCodes_t BasicEthernetPhyNode::PropertyMode::setValue(int value)
{
    // Negative modes are refused as well: they would be stored and shown
    // while the PHY runs another mode.
    if (value < autoNegotiation || value > kLastPhyMode) {
        return BX3_INVALID_VALUE;
    }
    LockGuard guard(getLock());
    const ErrorCode result = node_->setPhyMode(static_cast<PhyMode>(value));
    if (result.hasError()) {
        getLog()->log(Log::Error, kLogTag, 0, "Setting mode %d failed with errorCode %d", value,
                      static_cast<int>(result.getValue()));
        return BX3_INTERNAL_ERROR;
    }
    // Changed only after the PHY took the mode. If it refuses mode 5 because its maximum is 100,
    // the earlier mode is still shown.
    node_->appliedMode_ = value;
    return PropertyInteger::setValue(value);
}

BasicEthernetPhyNode::PropertyLink::PropertyLink(BasicEthernetPhyNode* node)
    : PropertyBool("Link"), node_(node)
{
    setReadOnly(true);
    setManual("[\"true\" | \"false\"] Link state");
}

Bx3ErrorCodes_t BasicEthernetPhyNode::PropertyLink::getValue(bool* value)
{
    if (value == nullptr) {
        return BX3_INTERNAL_ERROR;
    }
    *value = node_->getLinkStatus().linkUp;
    return BX3_OK;
}

BasicEthernetPhyNode::PropertySpeed::PropertySpeed(BasicEthernetPhyNode* node)
    : PropertyInteger("Speed", 0), node_(node)
{
    setReadOnly(true);
    setManual(
        "[\"0\" | \"1\" | \"2\" | \"3\"] Ethernet link speed (0=Disconnected; 1=10Mbps, "
        "2=100Mbps, 3=1000Mbps)");
}

// The base class holds the raw speed, such as 1000, while readers get the code, here 3. Both this
// and Duplexity read 0 while the link is down.
Bx3ErrorCodes_t BasicEthernetPhyNode::PropertySpeed::getValue(int* value)
{
    if (value == nullptr) {
        return BX3_INTERNAL_ERROR;
    }
    *value = speedCode(node_->getLinkStatus());
    return BX3_OK;
}

BasicEthernetPhyNode::PropertyDuplexity::PropertyDuplexity(BasicEthernetPhyNode* node)
    : PropertyInteger("Duplexity", 0), node_(node)
{
    setReadOnly(true);
    setManual(
        "[\"0\" | \"1\" | \"2\"] Ethernet link duplexity (0=Disconnected; 1=half-duplex; "
        "2=full-duplex)");
}

Bx3ErrorCodes_t BasicEthernetPhyNode::PropertyDuplexity::getValue(int* value)
{
    if (value == nullptr) {
        return BX3_INTERNAL_ERROR;
    }
    *value = duplexCode(node_->getLinkStatus());
    return BX3_OK;
}

// The node --------------------------------------------------------------------

BasicEthernetPhyNode::BasicEthernetPhyNode(BasicEthernetPhy* phy, bool changeable, const char* name)
    : Bx3Node(name),
      phy_(phy),
      changeable_(changeable),
      enabled_(this),
      mode_(this),
      link_(this),
      speed_(this),
      duplexity_(this),
      text_("Text", "", kTextLength),
      factoryDefaults_("factoryDefaults", this, &BasicEthernetPhyNode::factoryDefaults, 0)
{
    ++instanceCounter;
    text_.setManual("[<port_text>] User defined  port text.");
    factoryDefaults_.setManual("Factory reset");
    // A node that is not changeable does not offer Enabled and Mode, and its init() and
    // factoryDefaults() leave the PHY alone.
    if (changeable_) {
        addProperty(&enabled_);
        addProperty(&mode_);
    }
    addProperty(&link_);
    addProperty(&speed_);
    addProperty(&duplexity_);
    addProperty(&text_);
    addMethod(&factoryDefaults_);
    // From here on Enabled asks the PHY, so this has to stay the last step.
    constructed_ = true;
}

BasicEthernetPhyNode::~BasicEthernetPhyNode() = default;

BasicEthernetPhyNode* BasicEthernetPhyNode::createNode(BasicEthernetPhy* phy, bool changeable)
{
    char name[16];
    // The constructor raises the counter after the name is formed, so the first node is Phy0. The
    // longest name, Phy255, fits easily.
    std::snprintf(name, sizeof(name), "Phy%d", static_cast<int>(instanceCounter));
    return new BasicEthernetPhyNode(phy, changeable, name);
}

int BasicEthernetPhyNode::init()
{
    if (changeable_) {
        // Mode is loaded only after Enabled succeeded. If either fails, both go back to their
        // defaults, so a half-loaded pair is not kept.
        int result = enabled_.load();
        if (result == 0) {
            result = mode_.load();
        }
        if (result != 0) {
            loadDefaultSettings();
            saveSettings();
        }
    }
    // Without a loadable text the port is labelled with the node's name, for example Phy0.
    if (text_.load() != 0) {
        (void)text_.setValue(getName());  // any text is taken; a failed store is logged
    }
    return 0;
}

void BasicEthernetPhyNode::handleEthernetLinkStatusChange(EthernetLinkStatus* status)
{
    if (status == nullptr) {
        return;
    }
    {
        // The copy is replaced before the setters below announce changes, because the getters
        // compute from it. The lock ends with this block: getLinkStatus() takes the same mutex,
        // which is not recursive, so a getter called during a notification would otherwise block.
        std::lock_guard<std::mutex> guard(statusMutex_);
        linkStatus_ = *status;
    }
    // Each base setter raises a change only when its raw value differs; the
    // notification carries the computed value. The base setters take any value.
    (void)link_.PropertyBool::setValue(status->linkUp);
    (void)speed_.PropertyInteger::setValue(static_cast<int>(status->speed));
    (void)duplexity_.PropertyInteger::setValue(status->fullDuplex ? 1 : 0);
}

ErrorCode BasicEthernetPhyNode::setPhyMode(PhyMode mode)
{
    // Guards the table index. An out-of-range mode does nothing and counts as success, so a caller
    // that must report it has to check first, as PropertyMode::setValue() does.
    if (mode < autoNegotiation || mode > kLastPhyMode) {
        return ErrorCode::ok;
    }
    const ModeSettings& settings = kModeTable[mode];
    return phy_->setPhyMode(settings.autoNegotiation, settings.fullDuplex, settings.speed);
}

int BasicEthernetPhyNode::loadDefaultSettings()
{
    if (!changeable_) {
        return 0;
    }
    // The PHY's answers are not looked at: the defaults are what is stored.
    (void)enabled_.setValue(true);
    // setPhyMode() does not record the mode, so it is done here, under the lock that the getter of
    // Mode takes.
    if (!setPhyMode(autoNegotiation).hasError()) {
        LockGuard guard(mode_.getLock());
        appliedMode_ = autoNegotiation;
    }
    return 0;
}

EthernetLinkStatus BasicEthernetPhyNode::getLinkStatus() const
{
    // Copying under the lock keeps link, speed and duplex from the same update together.
    std::lock_guard<std::mutex> guard(statusMutex_);
    return linkStatus_;
}

Bx3ErrorCodes_t BasicEthernetPhyNode::factoryDefaults(ArgumentList*, char* result,
                                                      unsigned int size)
{
    // The port text is not reset. On a node that is not changeable the call does nothing but still
    // answers BX3_OK.
    if (changeable_) {
        loadDefaultSettings();
        saveSettings();
    }
    // There is no result text, so the caller's buffer, if it has room for a terminator, is made an
    // empty string.
    if (result != nullptr && size != 0) {
        result[0] = '\0';
    }
    return BX3_OK;
}

void BasicEthernetPhyNode::saveSettings()
{
    enabled_.requestUpdate();
    mode_.requestUpdate();
}
