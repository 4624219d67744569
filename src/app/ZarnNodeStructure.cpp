#include "app/ZarnNodeStructure.h"

#include "app/BuzzerNode.h"
#include "app/DeviceLabel.h"
#include "app/SystemNode.h"
#include "app/ZarnCecuLcdNode.h"
#include "app/ZarnSecurityNode.h"
#include "objecttree/NodeStructure.h"
#include "protocol/MessageCoordinator.h"
#include "protocol/NotificationGenerator.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/OsSystem.h"

ZarnNodeStructure* ZarnNodeStructure::instance = nullptr;

ZarnNodeStructure::ZarnNodeStructure()
    : root_(std::make_shared<Bx3Node>("")),
      management_(std::make_shared<Bx3Node>("MANAGEMENT")),
      buzzerOnStartup_(
          std::make_shared<PropertyDatabaseContainer<PropertyBool>>("BuzzerOnStartup")),
      system_(std::make_shared<SystemNode>()),
      health_(std::make_shared<Bx3Node>("HEALTH")),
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
    if (facade->getRootNodePointer() == root_) {
        facade->resetRootNode();
    }
}

bool ZarnNodeStructure::init()
{
    Os::System::assert(instance == nullptr,
                       "instance == nullptr && \"Double initialized NodeStructure!\"");
    instance = new ZarnNodeStructure();
    instance->build();
    return true;
}

ZarnNodeStructure* ZarnNodeStructure::getInstance()
{
    Os::System::assert(instance != nullptr,
                       "instance != nullptr && \"NodeStructure must be initialized first!\"");
    return instance;
}

void ZarnNodeStructure::destroyInstance()
{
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
        buzzerOnStartup_->setValue(true);
    }
}

bool ZarnNodeStructure::buzzerOnStartup()
{
    return buzzerOnStartup_->getValue();
}

bool ZarnNodeStructure::initRemainingNodes()
{
    return initCecuNode() == 0;
}

int ZarnNodeStructure::initCecuNode()
{
    Log* log = CpuLog::getLog();
    log->log(Log::Notice, "XpInit", 0, "Init CECU node");
    cecu_ = std::make_shared<Bx3Node>("CECU");
    system_->addChildNode(cecu_);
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
    powerCombiner_->addChildNode(std::make_shared<Bx3Node>("POWERDRAWER1"));
    powerCombiner_->addChildNode(std::make_shared<Bx3Node>("POWERDRAWER2"));
    return 0;
}
