#include "daemon/SablefinApplication.h"

#include "app/Buzzer.h"
#include "app/GpioProperty.h"
#include "app/SystemDebugNode.h"
#include "app/SystemNode.h"
#include "app/ZarnNodeStructure.h"
#include "boards/BoardDescriptor.h"
#include "daemon/CommandLineOptions.h"
#include "identity/ZarnUid.h"
#include "network/EthernetLinkHandlerThread.h"
#include "network/SablefinEthernetNetwork.h"
#include "network/SablefinEthernetNode.h"
#include "protocol/NotificationGenerator.h"
#include "runtime/CpuLog.h"
#include "runtime/ErrorCode.h"
#include "runtime/Log.h"
#include "runtime/hw/GpioBusPin.h"

#include <google/protobuf/stubs/common.h>
#include <pthread.h>

namespace {

// A pin the expander does not take is logged; the boards' power and boot
// lines show in the debug view.
void checkExpanderPin(const ErrorCode& result, const char* pin)
{
    if (result.hasError()) {
        CpuLog::getLog()->log(Log::Error, "HW", result.getLastError(), "Cannot set pin %s", pin);
    }
}

}  // namespace

SablefinApplication::SablefinApplication(ArgumentParser* parser)
    : FrameApplication(parser, "coresf")
{}

SablefinApplication::~SablefinApplication()
{
    deleteCrosspoints();
    // The port nodes refer to the switch drivers, which go with the network.
    if (linkThread_) {
        linkThread_->stop();
    }
    if (ethernetNode_) {
        ZarnNodeStructure::getInstance()->getManagementNode()->removeChildNode(
            SablefinEthernetNode::kName);
    }
    ZarnUid::destroy();
    deleteMdnsPublication();
    // No message of the process is used past here: the protocol-buffer
    // runtime frees its process-wide data.
    google::protobuf::ShutdownProtobufLibrary();
}

int SablefinApplication::setup()
{
    if (ApplicationCommon::setup() != 0) {
        return -1;
    }
    // "boardemu" and "enctrl" mean nothing on this frame.
    if (hardwareSetup(option(CommandLineOptions::kSkipReset) == nullptr) != 0) {
        return -1;
    }
    ZarnNodeStructure* skeleton = ZarnNodeStructure::getInstance();
    ZarnUid::init();
    initControlPorts();
    // Before the board manager: its boards do not exist yet.
    if (initEdidManagement() != 0) {
        CpuLog::getLog()->log(Log::Fatal, "SW", 0, "BOOT: Failed to init EdidManagement");
        return -1;
    }
    // This frame's boards are never emulated.
    if (initBoardManager(gpio_.getMax7314(), bootRsPin_, bootEthPin_, sableFinBoards,
                         kSableFinBoardCount, false) != 0) {
        return -1;
    }
    initEthernetNetwork();
    pthread_setname_np(pthread_self(), kSetUpThreadName);
    NotificationGenerator::getInstance()->enableNotifications();
    initMdnsPublication();

    // Unlike the matrix build, the beeper is not even opened without the
    // start-up beep: the BUZZER method then beeps nothing.
    if (skeleton->buzzerOnStartup()) {
        Buzzer::getInstance().init();
        beepOnce();
    }
    initHealthStatus();
    // No chips and no buses: the four-slot crosspoint for VIDEO, the switch
    // network for AUDIO; VIDEO starts on the diagonal every time.
    initCrosspoints(nullptr, nullptr, nullptr, xpSetPin_, hsmbResetPin_, ethernetNetwork_, false);

    // HSMB and CECU; this frame has no power combiner, so the power-drawer
    // views have nothing to attach to.
    skeleton->initRemainingNodes();
    createPowerDrawerView();
    createSystemDebugView();
    return 0;
}

void SablefinApplication::initEthernetNetwork()
{
    ethernetNetwork_ = std::make_shared<SablefinEthernetNetwork>();
    // A switch that does not answer is no boot failure.
    ethernetNetwork_->setup();
    linkThread_ = std::make_unique<EthernetLinkHandlerThread>();
    // Built whole before it joins the tree: its port texts are stored under
    // "ETHERNET/<port>".
    ethernetNode_ =
        std::make_shared<SablefinEthernetNode>(linkThread_.get(), ethernetNetwork_.get());
    ZarnNodeStructure::getInstance()->getManagementNode()->addChildNode(ethernetNode_);
}

int SablefinApplication::hardwareSetup(bool resetHardware)
{
    if (resetHardware) {
        pulseResetLines(kResetPulseMs);
    }
    if (initI2c() != 0 || initMax7314() != 0) {
        return -1;
    }
    GpioBus* expander = gpio_.getMax7314().get();
    powerEnablePin_ = std::make_shared<GpioBusPin>(expander, kPowerEnablePin);
    bootRsPin_ = std::make_shared<GpioBusPin>(expander, kBootRsPin);
    bootEthPin_ = std::make_shared<GpioBusPin>(expander, kBootEthPin);
    xpSetPin_ = gpio_.getGpio(ZarnGpio::XpSet);
    hsmbResetPin_ = gpio_.getGpio(ZarnGpio::HsmbReset);

    // The boards stay without power until start.
    checkExpanderPin(powerEnablePin_->configureOutput(true), "PowerEnable");
    checkExpanderPin(bootRsPin_->configureOutput(false), "BootRs");
    checkExpanderPin(bootEthPin_->configureOutput(false), "BootEth");
    return 0;
}

void SablefinApplication::createSystemDebugView()
{
    SystemDebugNode* debug = SystemDebugNode::getInstance();
    ZarnNodeStructure::getInstance()->getSystemNode()->addChildNode(debug->getSharedPointer());
    // The power line is active low: true means the boards have power.
    debug->init(
        std::make_shared<GpioProperty>(bootRsPin_, "BootRs"),
        std::make_shared<GpioProperty>(bootEthPin_, "BootEth"),
        std::make_shared<GpioProperty>(powerEnablePin_, "PowerEnable", GpioProperty::kInverted));
}

void SablefinApplication::start()
{
    ApplicationCommon::start();
    if (linkThread_) {
        linkThread_->start();
    }
    startControlPorts();
    startBoardManager();
    CpuLog::getLog()->log(Log::Notice, "HW", 0, "Enabling power for boards");
    if (powerEnablePin_) {
        checkExpanderPin(powerEnablePin_->clear(), "PowerEnable");
    }
    powerBoards();
    startHealthThread();
    setRunning(true);
}

void SablefinApplication::stop()
{
    setRunning(false);
    stopHealthThread();
    if (linkThread_) {
        linkThread_->stop();
    }
    stopBoardManager();
    stopControlPorts();
    ApplicationCommon::stop();
}
