#include "daemon/SablefinApplication.h"

#include "app/Buzzer.h"
#include "app/GpioProperty.h"
#include "app/SystemDebugNode.h"
#include "app/SystemNode.h"
#include "app/ZarnNodeStructure.h"
#include "boards/BoardDescriptor.h"
#include "daemon/CommandLineOptions.h"
#include "identity/ZarnUid.h"
#include "protocol/NotificationGenerator.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/hw/GpioBusPin.h"

#include <google/protobuf/stubs/common.h>
#include <pthread.h>

SablefinApplication::SablefinApplication(ArgumentParser* parser)
    : FrameApplication(parser, "coresf")
{}

SablefinApplication::~SablefinApplication()
{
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
    // The switch network of two switches on the SMI device, its link thread
    // and its ETHERNET node under MANAGEMENT come here.
    pthread_setname_np(pthread_self(), "zarn-core-main");
    NotificationGenerator::getInstance()->enableNotifications();
    initMdnsPublication();

    // Unlike the matrix build, the beeper is not even opened without the
    // start-up beep: the BUZZER method then beeps nothing.
    if (skeleton->buzzerOnStartup()) {
        Buzzer::getInstance().init();
        beepOnce();
    }
    initHealthStatus();
    // The crosspoints come here: a chipless four-slot crosspoint for VIDEO,
    // the switch network for AUDIO.

    // HSMB and CECU; this frame has no power combiner, so the power-drawer
    // views have nothing to attach to.
    skeleton->initRemainingNodes();
    createPowerDrawerView();
    createSystemDebugView();
    return 0;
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
    // The crosspoint start-up's set and reset lines (frame lines 4 and 0)
    // are taken here once the crosspoints exist.

    // The boards stay without power until start.
    powerEnablePin_->configureOutput(true);
    bootRsPin_->configureOutput(false);
    bootEthPin_->configureOutput(false);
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
    // The Ethernet link thread starts here.
    startControlPorts();
    startBoardManager();
    CpuLog::getLog()->log(Log::Notice, "HW", 0, "Enabling power for boards");
    if (powerEnablePin_) {
        powerEnablePin_->clear();
    }
    powerBoards();
    startHealthThread();
    setRunning(true);
}

void SablefinApplication::stop()
{
    setRunning(false);
    stopHealthThread();
    // The link thread stops here.
    stopBoardManager();
    stopControlPorts();
    ApplicationCommon::stop();
}
