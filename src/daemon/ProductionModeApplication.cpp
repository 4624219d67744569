#include "daemon/ProductionModeApplication.h"

#include "app/GpioProperty.h"
#include "app/SystemNode.h"
#include "app/ZarnNodeStructure.h"
#include "daemon/SlotNode.h"
#include "health/PowerDrawerView.h"
#include "identity/ZarnUid.h"
#include "network/EthernetLinkHandlerThread.h"
#include "network/EthernetNetwork.h"
#include "network/EthernetNode.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/NodeStructure.h"
#include "objecttree/PropertyText.h"
#include "runtime/CpuLog.h"
#include "runtime/ErrorCode.h"
#include "runtime/IpV4Address.h"
#include "runtime/KernelCommandLine.h"
#include "runtime/Log.h"
#include "runtime/LogPool.h"
#include "runtime/OsDuration.h"
#include "runtime/OsSystem.h"
#include "runtime/TimerService.h"
#include "runtime/hw/GpioBusPin.h"
#include "runtime/hw/Platform.h"

#include <signal.h>
#include <time.h>

#include <cstdio>

namespace {

constexpr unsigned int kLogFacility = 128;  // LOCAL0
constexpr const char* kConsoleParameter = "console";

// The frame's sixteen slots in frame order, each with its board's address
// and the MAX7314 pin of its reset line.
struct Slot
{
    const char* name;
    const char* address;
    unsigned char resetPin;
};

const Slot kSlots[] = {
    {"IB1", "172.16.16.0", 5},  {"IB2", "172.16.16.1", 10}, {"IB3", "172.16.16.2", 3},
    {"IB4", "172.16.16.3", 12}, {"IB5", "172.16.16.4", 1},  {"IB6", "172.16.16.5", 14},
    {"OB1", "172.16.8.0", 9},   {"OB2", "172.16.8.1", 6},   {"OB3", "172.16.8.2", 11},
    {"OB4", "172.16.8.3", 4},   {"OB5", "172.16.8.4", 13},  {"OB6", "172.16.8.5", 2},
    {"LS1", "172.16.24.0", 15}, {"LS2", "172.16.24.1", 0},  {"LS3", "172.16.24.2", 7},
    {"LS4", "172.16.24.3", 8},
};

// A pin that cannot be set is logged; the set-up goes on, as the operators
// read the pins' state on the console anyway.
void checkBootPin(const ErrorCode& result, const char* pin)
{
    if (result.hasError()) {
        CpuLog::getLog()->log(Log::Error, "HW", result.getLastError(), "BOOT: Cannot set pin %s",
                              pin);
    }
}

// The set-up's progress on the console, as the factory's operators read it.
void announce(const char* step)
{
    printf("\n%-30s", step);
    fflush(stdout);
}

void done()
{
    printf("\tDone!");
    fflush(stdout);
}

}  // namespace

ProductionModeApplication::ProductionModeApplication(ArgumentParser* parser)
    : ApplicationCommon(parser)
{}

ProductionModeApplication::~ProductionModeApplication()
{
    stop();
    // Stopped, the timer service runs no tick; these make sure of it.
    TimerService::getInstance()->unregisterTimer(&drawer1_);
    TimerService::getInstance()->unregisterTimer(&drawer2_);
    for (std::shared_ptr<PowerDrawerView>& view : drawerViews_) {
        view.reset();
    }
    ZarnUid::destroy();
    // The port nodes refer to the switch drivers, which go with the fabric.
    if (ethernetNode_) {
        ZarnNodeStructure::getInstance()->getManagementNode()->removeChildNode(EthernetNode::kName);
    }
    // The slot nodes and pin properties reach into gpio_, which goes before
    // the tree does.
    if (!systemChildren_.empty() || !systemProperties_.empty()) {
        const std::shared_ptr<SystemNode> system =
            ZarnNodeStructure::getInstance()->getSystemNode();
        for (const std::shared_ptr<Bx3Node>& child : systemChildren_) {
            system->removeChildNode(child);
        }
        for (const std::shared_ptr<Property>& property : systemProperties_) {
            system->removeProperty(property);
        }
    }
}

int ProductionModeApplication::setup()
{
    if (ApplicationCommon::setup() != 0) {
        return -1;
    }
    // What is missing is logged; the nodes come all the same.
    (void)hardwareSetup();
    // As the matrix build with "enctrl": the uplinks stay in the fabric's VLAN.
    ethernetNetwork_ = std::make_shared<EthernetNetwork>(false);
    ethernetNetwork_->setup();
    linkThread_ = std::make_unique<EthernetLinkHandlerThread>();
    ethernetNode_ = std::make_shared<EthernetNode>(linkThread_.get(), ethernetNetwork_.get());
    ZarnNodeStructure::getInstance()->getManagementNode()->addChildNode(ethernetNode_);
    ZarnUid::init();
    initMdnsPublication();
    createNodes();
    initPowerDrawer();
    startSerialBridge();
    return 0;
}

int ProductionModeApplication::hardwareSetup()
{
    // Only the motherboard: the Zrcp reset line stays low in this build.
    gpio_.setHsmbReset(false);
    Os::System::sleep(Os::Duration::inMs(kResetPulseMs));
    gpio_.setHsmbReset(true);
    Os::System::sleep(Os::Duration::inMs(kResetPulseMs));
    if (initI2c() != 0) {
        return -1;
    }
    powerEnablePin_ = gpio_.getGpio(ZarnGpio::IoPwrEn);
    checkBootPin(powerEnablePin_->configureOutput(false), "IoPwrEn");
    checkBootPin(powerEnablePin_->clear(), "IoPwrEn");
    checkBootPin(powerEnablePin_->set(), "IoPwrEn");
    bootDfuPin_ = gpio_.getGpio(ZarnGpio::IoBootRs);
    checkBootPin(bootDfuPin_->configureOutput(false), "IoBootRs");
    bootEthPin_ = gpio_.getGpio(ZarnGpio::IoBootEth);
    checkBootPin(bootEthPin_->configureOutput(false), "IoBootEth");
    return initMax7314();
}

int ProductionModeApplication::initI2c()
{
    announce("Init I2C..");
    int opened = -1;
    i2cBus_ = bxr::Platform::get().i2cBus(kChassisI2cBus, &opened);
    if (opened != 0) {
        CpuLog::getLog()->log(Log::Fatal, "HW", 0, "BOOT: Cannot open I2C device");
        i2cBus_ = nullptr;
        return -1;
    }
    Os::System::sleep(Os::Duration::inMs(kI2cSettleMs));
    done();
    return 0;
}

int ProductionModeApplication::initMax7314()
{
    announce("Init Max7314..");
    if (gpio_.initMax7314(i2cBus_) != 0) {
        CpuLog::getLog()->log(Log::Fatal, "HW", 0, "BOOT: Cannot init GPIO expander");
        return -1;
    }
    done();
    return 0;
}

void ProductionModeApplication::createNodes()
{
    const std::shared_ptr<SystemNode> system = ZarnNodeStructure::getInstance()->getSystemNode();

    // Its text comes once the serial bridge step has decided.
    productionMode_ = std::make_shared<PropertyText>("ProductionMode", "", kModeTextLength);
    productionMode_->setReadOnly(true);
    systemProperties_.push_back(productionMode_);
    systemProperties_.push_back(std::make_shared<GpioProperty>(
        bootDfuPin_, "BootDfuPin", GpioProperty::kNormal,
        "[true|false] Sets the boot0 pin of the STM32Fx processor of the IO boards."));
    systemProperties_.push_back(std::make_shared<GpioProperty>(
        bootEthPin_, "BootEthPin", GpioProperty::kNormal,
        "[true|false] Sets the ethernet boot pin of the IO boards."));
    systemProperties_.push_back(
        std::make_shared<GpioProperty>(powerEnablePin_, "PowerEnablePin", GpioProperty::kNormal,
                                       "[true|false] Enables the power supply to the IO boards."));
    for (const std::shared_ptr<Property>& property : systemProperties_) {
        system->addProperty(property);
    }

    GpioBus* expander = gpio_.getMax7314().get();
    for (const Slot& slot : kSlots) {
        std::shared_ptr<Gpio> reset;
        if (expander != nullptr) {
            reset = std::make_shared<GpioBusPin>(expander, slot.resetPin);
            checkBootPin(reset->configureOutput(false), slot.name);
        }
        systemChildren_.push_back(
            std::make_shared<SlotNode>(slot.name, IpV4Address(slot.address), reset));
    }
    auto powerCombiner = std::make_shared<Bx3Node>("POWERCOMBINER");
    powerCombiner->addChildNode(std::make_shared<Bx3Node>("POWERDRAWER1"));
    powerCombiner->addChildNode(std::make_shared<Bx3Node>("POWERDRAWER2"));
    systemChildren_.push_back(powerCombiner);
    for (const std::shared_ptr<Bx3Node>& child : systemChildren_) {
        system->addChildNode(child);
    }
}

void ProductionModeApplication::initPowerDrawer()
{
    NodeStructure* tree = NodeStructure::getInstance();
    drawerViews_[0] = std::make_shared<PowerDrawerView>(
        drawer1_, tree->getNode(NodePath("/SYS/POWERCOMBINER/POWERDRAWER1")));
    drawerViews_[1] = std::make_shared<PowerDrawerView>(
        drawer2_, tree->getNode(NodePath("/SYS/POWERCOMBINER/POWERDRAWER2")));
    // On the platform's one bus object; a bus that did not open reads as no
    // drawer.
    drawer1_.init();
    drawer2_.init();
    for (PowerDrawer* drawer : {&drawer1_, &drawer2_}) {
        if (TimerService::getInstance()->registerTimer(drawer, PowerDrawer::kPollPeriodMs) != 0) {
            CpuLog::getLog()->log(Log::Error, "HW", 0, "No poll timer for a power drawer");
        }
    }
}

void ProductionModeApplication::startSerialBridge()
{
    Log* log = LogPool::getInstance()->getLog("ProductionModeApp", kLogFacility);
    // The first item containing "console" says who owns the port.
    const auto console = getKernelCommandLineParameter(kConsoleParameter);
    bridgeActive_ = false;
    if (console.first.empty()) {
        log->log(Log::Error, "Serial", 0, "Missing kernel parameter 'console'.");
    } else if (!console.second.empty()) {
        log->log(Log::Warning, "Serial", 0,
                 "The /dev/ttymxc0 serial port is in use by Linux console. DFU cannot be used on "
                 "this port.");
    } else {
        // socat copies both ways until it is killed; it must not outlive the daemon.
        bridgeProcess_.setKillOnParentExit(true);
        // A bridge that could not be started is not shown as active.
        bridgeActive_ =
            bridgeProcess_.run(kSocat, "socat", kBridgedPorts[0], kBridgedPorts[1]) == 0;
        if (bridgeActive_) {
            log->log(Log::Warning, "Serial", 0,
                     "The /dev/ttymxc0 and /dev/ttymxc1 are bridge together. DFU is active on this "
                     "port.");
        }
    }
    // A plain text: always taken.
    (void)productionMode_->setValue(bridgeActive_ ? kBridgeActiveText : kBridgeInactiveText);
}

void ProductionModeApplication::start()
{
    ApplicationCommon::start();
    if (linkThread_) {
        linkThread_->start();
    }
    setRunning(true);
}

void ProductionModeApplication::loop()
{
    const timespec period{0, static_cast<long>(kLoopPeriodMs) * 1000000L};
    while (isRunning()) {
        // A signal cuts the sleep short; the flag is checked at once.
        nanosleep(&period, nullptr);
    }
}

void ProductionModeApplication::stop()
{
    setRunning(false);
    if (linkThread_) {
        linkThread_->stop();
    }
    ApplicationCommon::stop();
    // Once reaped there is nothing left to signal or wait for.
    if (bridgeProcess_.sendSignal(SIGKILL) == 0) {
        // Only reaps it.
        (void)bridgeProcess_.waitForExit();
    }
}
