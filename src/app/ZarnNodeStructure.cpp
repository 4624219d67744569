/*
 * Builds the protocol tree in two phases: a fixed top made by init, then the frame's module nodes
 * added by the init...Node steps. The constructor makes the top nodes, and build hangs them under
 * the root once the notification generator and the facade know where to turn. The later steps
 * extend system_ and take HEALTH and FANCONTROL nodes from the factory when one is set. Where
 * stored values are keyed by a node's path, the node is added to its parent before it loads them.
 */
#include "app/ZarnNodeStructure.h"

#include "app/BuzzerNode.h"
#include "app/DeviceLabel.h"
#include "app/SystemNode.h"
#include "app/ZarnCecuLcdNode.h"
#include "app/ZarnModuleNodeFactory.h"
#include "app/ZarnSecurityNode.h"
#include "objecttree/NodeStructure.h"
#include "objecttree/SymlinkProperty.h"
#include "protocol/MessageCoordinator.h"
#include "protocol/NotificationGenerator.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/OsSystem.h"

ZarnNodeStructure* ZarnNodeStructure::instance = nullptr;

// The nodes are not yet connected to each other here. BuzzerOnStartup is added to MANAGEMENT now
// but loaded only in build, when that node hangs under the root.
ZarnNodeStructure::ZarnNodeStructure(std::shared_ptr<Bx3Node> health)
    : root_(std::make_shared<Bx3Node>("")),
      management_(std::make_shared<Bx3Node>("MANAGEMENT")),
      buzzerOnStartup_(
          std::make_shared<PropertyDatabaseContainer<PropertyBool>>("BuzzerOnStartup")),
      system_(std::make_shared<SystemNode>()),
      health_(health ? std::move(health) : std::make_shared<Bx3Node>("HEALTH")),
      security_(std::make_shared<ZarnSecurityNode>())
{
    management_->addProperty(buzzerOnStartup_);
}

ZarnNodeStructure::~ZarnNodeStructure()
{
    // LABEL belongs to the label object, which outlives the tree.
    DeviceLabel::getInstance().detach();
    // The facade must not hand out a root that is going away.
    NodeStructure* facade = NodeStructure::getInstance();
    // The facade may hold a different root by now, and that one must stay. This body runs before
    // the members are released, so root_ can still be compared.
    if (facade->getRootNodePointer() == root_) {
        facade->resetRootNode();
    }
}

bool ZarnNodeStructure::init(std::shared_ptr<Bx3Node> health)
{
    // Checked before the assignment, which would otherwise overwrite the only pointer to the first
    // tree.
    Os::System::verify(instance == nullptr,
                       "instance == nullptr && \"Double initialized NodeStructure!\"");
    instance = new ZarnNodeStructure(std::move(health));
    // Runs after instance is assigned, so code called from build can already use getInstance.
    instance->build();
    return true;
}

ZarnNodeStructure* ZarnNodeStructure::getInstance()
{
    Os::System::verify(instance != nullptr,
                       "instance != nullptr && \"NodeStructure must be initialized first!\"");
    return instance;
}

void ZarnNodeStructure::destroyInstance()
{
    // The pointer is cleared after the destructor has run, so getInstance still answers during it.
    // Afterwards init may be called again; without an instance the delete does nothing.
    delete instance;
    instance = nullptr;
}

void ZarnNodeStructure::build()
{
    // Creates the coordinator: notifications of the tree reach the clients
    // through it.
    NotificationGenerator::getInstance()->setMessageCoordinator(MessageCoordinator::GetInstance());
    NodeStructure::getInstance()->setRootNode(root_.get());

    root_->addChildNode(system_);
    root_->addChildNode(management_);
    root_->addChildNode(health_);
    root_->addChildNode(security_);

    security_->init();
    DeviceLabel::getInstance().init(management_);

    // A persisted property stores every change, so the default is saved
    // with the set.
    if (buzzerOnStartup_->load() != BX3_OK) {
        // A bool is always taken; a failed store is logged by the container.
        (void)buzzerOnStartup_->setValue(true);
    }
}

bool ZarnNodeStructure::buzzerOnStartup()
{
    return buzzerOnStartup_->getValue();
}

// Each call makes new HSMB and CECU nodes and adds them to system_, so it belongs in a single pass
// of start-up.
bool ZarnNodeStructure::initRemainingNodes()
{
    initHsmbNode();
    return initCecuNode() == 0;
}

void ZarnNodeStructure::initHsmbNode()
{
    Log* log = CpuLog::getLog();
    log->log(Log::Notice, "XpInit", 0, "Init HSMB node");
    hsmb_ = std::make_shared<Bx3Node>("HSMB");
    system_->addChildNode(hsmb_);
    if (factory_ != nullptr) {
        hsmbHealth_ = factory_->createHsmbHealthNode();
        hsmb_->addChildNode(hsmbHealth_);
        hsmbFanControl_ = factory_->createHsmbFanControlNode();
        hsmb_->addChildNode(hsmbFanControl_);
        // Its rows are keyed by its path: only now is it known.
        factory_->initFanControlNode(hsmbFanControl_);
    }
    log->log(Log::Notice, "XpInit", 0, "Init HSMB node done.");
}

int ZarnNodeStructure::initCecuNode()
{
    Log* log = CpuLog::getLog();
    log->log(Log::Notice, "XpInit", 0, "Init CECU node");
    cecu_ = std::make_shared<Bx3Node>("CECU");
    system_->addChildNode(cecu_);
    if (factory_ != nullptr) {
        cecuHealth_ = factory_->createCecuHealthNode();
        cecu_->addChildNode(cecuHealth_);
    }
    // LCD and BUZZER are made here and not by the factory, so CECU has them even when no factory
    // is set.
    lcd_ = std::make_shared<ZarnCecuLcdNode>();
    cecu_->addChildNode(lcd_);
    // The rows of its settings are keyed by its path: only now is it known.
    lcd_->loadFromDb();
    buzzer_ = std::make_shared<BuzzerNode>();
    cecu_->addChildNode(buzzer_);
    return 0;
}

int ZarnNodeStructure::initPowerNode()
{
    CpuLog::getLog()->log(Log::Notice, "XpInit", 0, "Init Power node");
    powerCombiner_ = std::make_shared<Bx3Node>("POWERCOMBINER");
    system_->addChildNode(powerCombiner_);
    if (factory_ != nullptr) {
        powerTrayFanControl_ = factory_->createPowerTrayFanControlNode();
        powerCombiner_->addChildNode(powerTrayFanControl_);
        factory_->initFanControlNode(powerTrayFanControl_);
    }
    // addPowerDrawer hangs its node under powerCombiner_, so that member must be set first. The
    // flag picks the array slot: true puts POWERDRAWER1 in slot 0, false puts POWERDRAWER2 in slot
    // 1.
    addPowerDrawer("POWERDRAWER1", true);
    addPowerDrawer("POWERDRAWER2", false);
    return 0;
}

void ZarnNodeStructure::addPowerDrawer(const char* name, bool trayOne)
{
    const unsigned int index = trayOne ? 0 : 1;
    powerDrawers_[index] = std::make_shared<Bx3Node>(name);
    powerCombiner_->addChildNode(powerDrawers_[index]);
    if (factory_ != nullptr) {
        powerTrayHealth_[index] = factory_->createPowerTrayHealthNode(trayOne);
        powerDrawers_[index]->addChildNode(powerTrayHealth_[index]);
        std::shared_ptr<Property> state =
            powerTrayHealth_[index]->getPropertyPointer("PowerDrawerState");
        // A health node without PowerDrawerState gives a drawer without Status.
        if (state) {
            powerDrawers_[index]->addProperty(std::make_shared<SymlinkProperty>("Status", state));
        }
    }
}
