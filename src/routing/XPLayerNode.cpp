/*
 * Exposes one logical crosspoint as callable switching methods and published status lists. A
 * method call passes its text through a table entry to the crosspoint and returns the crosspoint's
 * code. In the other direction the node registers itself with the crosspoint, whose update calls
 * make it fetch the current text and write it to the matching list. The constructor registers, but
 * init() creates the lists, so updates arriving in between find null lists and are dropped. Port
 * status nodes are added separately, on request from the settings side.
 */
#include "routing/XPLayerNode.h"

#include "objecttree/ArgumentList.h"
#include "routing/Layer.h"
#include "routing/LogicalCrosspoint.h"
#include "routing/PortStatusNodeBuilderInterface.h"
#include "routing/RoomConfig.h"

#include <cstdio>
#include <cstring>

namespace {

using Operation = Bx3ErrorCodes_t (*)(LogicalCrosspoint&, const char*);

// One table row per method. The operation is a plain function pointer, which works because the
// lambdas below capture nothing; the crosspoint is passed in at call time.
struct LayerMethodEntry
{
    const char* name;
    const char* manual;
    Operation operation;
    // Offered only on a layer with mutes.
    bool mute;
};

// Joined to the manual texts below by literal concatenation, so the trailing space is needed to
// separate the syntax from the description.
#define XP_FLAG_LIST "[ *[{\"O\" | \"I\" | \"V\"} <port_number> \";\"] ] "

// Row order is the order in which init() adds the methods. Opposite commands share one crosspoint
// function and differ only in the flag, as muteSource passes true and unmuteSource false.
const LayerMethodEntry kLayerMethods[] = {
    {"connect",
     "[I<input_port_number>:O<output_port_number>] Connects an input port to an output port.",
     [](LogicalCrosspoint& x, const char* t) { return x.connect(t); }, false},
    {"switch",
     "[I<0 | input_port_number>,O<output_port_number>] Switches an input port to an output port.",
     [](LogicalCrosspoint& x, const char* t) { return x.sw(t); }, false},
    {"switchAll",
     "[I<0 | input_port_number>] Switches all output ports to the specified input port.",
     [](LogicalCrosspoint& x, const char* t) { return x.swAll(t); }, false},
    {"switchMulti",
     "[ 1*[*[{\"O\" | \"I\" | \"V\"} <port_number> \",\"] \";\" ] ] Make switches according to "
     "the list.",
     [](LogicalCrosspoint& x, const char* t) { return x.swMulti(t, true); }, false},
    {"muteSource", XP_FLAG_LIST "Mutes one or more source ports (separated by semicolon)",
     [](LogicalCrosspoint& x, const char* t) { return x.setSourceMute(t, true); }, true},
    {"unmuteSource", XP_FLAG_LIST "Unmutes one or more source ports (separated by semicolon)",
     [](LogicalCrosspoint& x, const char* t) { return x.setSourceMute(t, false); }, true},
    {"muteDestination", XP_FLAG_LIST "Mutes one or more destination ports (separated by semicolon)",
     [](LogicalCrosspoint& x, const char* t) { return x.setDestinationMute(t, true); }, true},
    {"unmuteDestination",
     XP_FLAG_LIST "Unmutes one or more destination ports (separated by semicolon)",
     [](LogicalCrosspoint& x, const char* t) { return x.setDestinationMute(t, false); }, true},
    {"lockSource", XP_FLAG_LIST "Locks one or more source ports (separated by semicolon)",
     [](LogicalCrosspoint& x, const char* t) { return x.setSourceLock(t, true); }, false},
    {"unlockSource", XP_FLAG_LIST "Unlocks one or more source ports (separated by semicolon)",
     [](LogicalCrosspoint& x, const char* t) { return x.setSourceLock(t, false); }, false},
    {"lockDestination", XP_FLAG_LIST "Locks one or more destination ports (separated by semicolon)",
     [](LogicalCrosspoint& x, const char* t) { return x.setDestinationLock(t, true); }, false},
    {"unlockDestination",
     XP_FLAG_LIST "Unlocks one or more destination ports (separated by semicolon)",
     [](LogicalCrosspoint& x, const char* t) { return x.setDestinationLock(t, false); }, false},
};

#undef XP_FLAG_LIST

constexpr char kLayerOk[] = "OK";

}  // namespace

// One switching method: its whole argument is the command text.
class XPLayerNode::LayerMethod : public Method
{
public:
    LayerMethod(const LayerMethodEntry& entry, LogicalCrosspoint* crosspoint)
        : Method(entry.name), entry_(entry), crosspoint_(crosspoint)
    {}

    bool needsMute() const { return entry_.mute; }
    unsigned int getArgumentCount() const override { return 1; }
    const char* getManual() const override { return entry_.manual; }
    // A missing argument or crosspoint gives BX3_INTERNAL_ERROR. On a failing operation the result
    // buffer is left untouched, so the caller has to go by the code.
    [[nodiscard]] Bx3ErrorCodes_t call(ArgumentList* arguments, char* result,
                                       unsigned int size) override
    {
        const char* text = arguments != nullptr ? arguments->getElement(0) : nullptr;
        if (text == nullptr || crosspoint_ == nullptr) {
            return BX3_INTERNAL_ERROR;
        }
        const Bx3ErrorCodes_t code = entry_.operation(*crosspoint_, text);
        // "OK" needs a size of 3 with its terminator; snprintf cuts it to fit a smaller buffer.
        if (code == BX3_OK && result != nullptr && size > 0) {
            std::snprintf(result, size, "%s", kLayerOk);
        }
        return code;
    }

private:
    // A reference into kLayerMethods, which has static storage and so outlives the method objects.
    const LayerMethodEntry& entry_;
    LogicalCrosspoint* crosspoint_;
};

XPLayerNode::XPLayerNode(LogicalCrosspoint* crosspoint, RoomConfig* config)
    : Bx3Node(crosspoint->getLayer()->getName()), crosspoint_(crosspoint), config_(config)
{
    // A row added to the table without raising kMethodCount fails to compile instead of being left
    // out of the loop below.
    static_assert(sizeof(kLayerMethods) / sizeof(kLayerMethods[0]) == kMethodCount,
                  "one method object per switching method");
    for (unsigned i = 0; i < kMethodCount; ++i) {
        methods_[i] = std::make_shared<LayerMethod>(kLayerMethods[i], crosspoint);
    }
    crosspoint_->setXpPropertyUpdateInterface(this);
}

// Withdraws the registration only while it is still this node's own, so a receiver registered
// later keeps its place. The crosspoint must still exist at this point.
XPLayerNode::~XPLayerNode()
{
    if (crosspoint_->getPropertyUpdateInterface() == this) {
        crosspoint_->setXpPropertyUpdateInterface(nullptr);
    }
}

void XPLayerNode::init()
{
    // With mutes all 12 methods are added; without them the four mute and unmute rows are left out
    // and 8 remain.
    const bool mutes = crosspoint_->getLayer()->isMuteAvailable();
    for (const std::shared_ptr<LayerMethod>& method : methods_) {
        if (mutes || !method->needsMute()) {
            addMethod(method);
        }
    }
    // The counts are those of this moment; later changes arrive through the two item-count
    // updates.
    sourcePortStatus_ = std::make_shared<PropertyList>(
        "SourcePortStatus", crosspoint_->getSourcePortStatusPortCount(), kStatusItemWidth);
    destinationPortStatus_ = std::make_shared<PropertyList>(
        "DestinationPortStatus", crosspoint_->getDestinationPortStatusPortCount(),
        kStatusItemWidth);
    destinationConnectionStatus_ = std::make_shared<PropertyList>(
        "DestinationConnectionStatus", crosspoint_->getDestinationConnectionStatusPortCount(),
        kStatusItemWidth);
    for (const std::shared_ptr<PropertyList>& list :
         {sourcePortStatus_, destinationPortStatus_, destinationConnectionStatus_}) {
        list->setReadOnly(true);
        addProperty(list);
    }
}

// Can be called again whenever the ports change: filled slots are skipped. If I1 to I4 exist and
// the count is now 6, only I5 and I6 are built. A slot left empty, because there was no port or
// the builder gave no node, is tried again on the next call.
void XPLayerNode::updatePortStatusNodes(PortType type)
{
    if (type != PORT_OUTPUT && type != PORT_INPUT) {
        return;
    }
    PortStatusNodeBuilderInterface* builder = RoomConfig::getPortStatusNodesBuilder();
    if (builder == nullptr) {
        return;
    }
    std::shared_ptr<Bx3Node>* table = type == PORT_INPUT ? inputStatusNodes_ : outputStatusNodes_;
    const unsigned count = crosspoint_->getNumberOfPorts(type);
    // Port n lives in slot n - 1, and the cap at kMaxPorts keeps the index at 255 or below.
    for (unsigned n = 1; n <= count && n <= kMaxPorts; ++n) {
        LogicalPort* port = crosspoint_->getLogicalPort(type, n);
        if (port == nullptr || table[n - 1] != nullptr) {
            continue;
        }
        // Ample room: a letter, at most three digits and the terminator, as in "I256".
        char name[16];
        std::snprintf(name, sizeof(name), "%c%u", getPortTypeLetter(type), n);
        table[n - 1] = builder->createPortStatusNode(name, port, config_);
        if (table[n - 1] != nullptr) {
            addChildNode(table[n - 1]);
        }
    }
}

void XPLayerNode::apply(PropertyList* list, const String& text)
{
    if (list != nullptr) {
        // A text that does not fit the list's count is refused and the list
        // keeps its text; the counts always come before the texts.
        (void)list->readValueFromString(text.data(), text.size() + 1);
    }
}

// Leaves a list alone when its count already matches; a null list means init() has not run yet.
void XPLayerNode::resize(PropertyList* list, unsigned count)
{
    if (list != nullptr && list->getItemCount() != count) {
        list->setItemCount(count);
    }
}

// The layer argument is ignored here and in the next two updates, since the node serves a single
// crosspoint and asks it for the text.
void XPLayerNode::updateSourcePortStatus(LayerType_t)
{
    String text;
    crosspoint_->getPortStatus(ROLE_SOURCE, text);
    apply(sourcePortStatus_.get(), text);
}

void XPLayerNode::updateDestinationPortStatus(LayerType_t)
{
    String text;
    crosspoint_->getPortStatus(ROLE_DESTINATION, text);
    apply(destinationPortStatus_.get(), text);
}

void XPLayerNode::updateDestinationConnectionStatus(LayerType_t)
{
    String text;
    (void)crosspoint_->getDestinationConnectionStatus(text);  // always gives a text
    apply(destinationConnectionStatus_.get(), text);
}

// Roles other than source and destination have no list here and change nothing.
void XPLayerNode::updatePortStatusItemCount(Role role, unsigned count)
{
    if (role == ROLE_SOURCE) {
        resize(sourcePortStatus_.get(), count);
    } else if (role == ROLE_DESTINATION) {
        resize(destinationPortStatus_.get(), count);
    }
}

void XPLayerNode::updateDestinationConnectionStatusItemCount(unsigned count)
{
    resize(destinationConnectionStatus_.get(), count);
}
