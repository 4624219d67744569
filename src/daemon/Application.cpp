#include "daemon/Application.h"

#include "app/Buzzer.h"
#include "app/GpioProperty.h"
#include "app/SystemDebugNode.h"
#include "app/SystemNode.h"
#include "app/ZarnNodeStructure.h"
#include "avoverip/AvxPortManager.h"
#include "avoverip/Client.h"
#include "avoverip/DeviceManager.h"
#include "boards/BoardDescriptor.h"
#include "boards/BoardManager.h"
#include "daemon/CommandLineOptions.h"
#include "daemon/ExtenderBoardFactory.h"
#include "health/ZarnHealthNode.h"
#include "identity/ZarnUid.h"
#include "network/EthernetLinkHandlerThread.h"
#include "network/EthernetNetwork.h"
#include "network/EthernetNode.h"
#include "protocol/NotificationGenerator.h"
#include "routing/CrosspointInitializer.h"
#include "routing/ZarnCrosspoint.h"
#include "routing/ZarnCrosspointM21148.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/hw/Platform.h"

#include <google/protobuf/stubs/common.h>
#include <pthread.h>

const char* const Application::kSpiBuses[kSpiBusCount] = {"/dev/spidev3.0", "/dev/spidev3.1",
                                                          "/dev/spidev3.2"};

Application::Application(ArgumentParser* parser)
    : FrameApplication(parser, "core"),
      blueriverClient_(std::make_unique<bxr::blueriver::Client>(kAvOverIpServerUrl)),
      deviceManager_(std::make_unique<bxr::blueriver::DeviceManager>(blueriverClient_.get())),
      avxPortManager_(std::make_unique<bxr::blueriver::AvxPortManager>(blueriverClient_.get(),
                                                                       deviceManager_.get())),
      extenderFactory_(std::make_unique<ExtenderBoardFactory>())
{}

Application::~Application()
{
    // The extender objects hold AVX ports, which go before their manager.
    if (extendersHandedToBoards_) {
        BoardManager::getInstance()->releaseExtenderBoards();
    }
    // The debug server reaches the chips through the card: it lets go first.
    setCrosspointCard(nullptr);
    ZarnUid::destroy();
    // It copied what it publishes of the identity.
    deleteMdnsPublication();
    // No message of the process is used past here: the protocol-buffer
    // runtime frees its process-wide data.
    google::protobuf::ShutdownProtobufLibrary();
    // The port manager listens to the client, and the device manager too.
    avxPortManager_.reset();
    deviceManager_.reset();
    blueriverClient_.reset();
    deletePowerDrawerViews();
    // The routing engine holds the chips and the switch fabric as its
    // layers' hardware: it goes before both.
    if (chipsHandedToBoards_) {
        BoardManager::getInstance()->setM21148Crosspoint(nullptr);
    }
    deleteCrosspoints();
    // The port nodes refer to the switch drivers, which go with the fabric;
    // the thread polls the nodes' PHYs.
    if (linkThread_) {
        linkThread_->stop();
    }
    if (ethernetNode_) {
        ZarnNodeStructure::getInstance()->getManagementNode()->removeChildNode(EthernetNode::kName);
        ethernetNode_.reset();
    }
    linkThread_.reset();
    ethernetNetwork_.reset();
}

int Application::setup()
{
    if (ApplicationCommon::setup() != 0) {
        return -1;
    }
    if (hardwareSetup(option(CommandLineOptions::kSkipReset) == nullptr) != 0) {
        return -1;
    }
    ZarnNodeStructure* skeleton = ZarnNodeStructure::getInstance();
    // Before the control ports: the USB gadget introduces itself with it.
    ZarnUid::init();
    initControlPorts();
    // Board emulation finds every board at its slot address plus 100.
    extendersHandedToBoards_ = true;
    if (initBoardManager(gpio_.getMax7314(), gpio_.getGpio(ZarnGpio::IoBootRs),
                         gpio_.getGpio(ZarnGpio::IoBootEth), zarnBoards, kZarnBoardCount,
                         option(CommandLineOptions::kBoardEmulation) != nullptr,
                         avxPortManager_.get(), extenderFactory_.get()) != 0) {
        return -1;
    }

    if (initEdidManagement() != 0) {
        CpuLog::getLog()->log(Log::Fatal, "SW", 0, "BOOT: Failed to init EdidManagement");
        return -1;
    }

    initEthernetNetwork();
    // Until start names it "main".
    pthread_setname_np(pthread_self(), kSetUpThreadName);
    // Again: what the steps above built is announced from here on.
    NotificationGenerator::getInstance()->enableNotifications();

    initMdnsPublication();
    Buzzer::getInstance().init();
    if (skeleton->buzzerOnStartup()) {
        beepOnce();
    }
    initHealthStatus();

    initCrosspoints();

    skeleton->initRemainingNodes();
    skeleton->initPowerNode();
    createPowerDrawerView();
    createSystemDebugView();
    // Links the module nodes made above under /HEALTH.
    getHealthNode()->init();
    return 0;
}

void Application::initCrosspoints()
{
    FrameApplication::initCrosspoints(spiBuses_[0], spiBuses_[1], spiBuses_[2],
                                      gpio_.getGpio(ZarnGpio::XpSet),
                                      gpio_.getGpio(ZarnGpio::HsmbReset), ethernetNetwork_, true);
    CrosspointInitializer* crosspoints = CrosspointInitializer::getInstance();
    setCrosspointCard(crosspoints->getCrosspoint());
    // The boards switch the lanes of empty slots off through the chips.
    if (ZarnCrosspointM21148* chips = crosspoints->getM21148Crosspoint()) {
        BoardManager::getInstance()->setM21148Crosspoint(chips->getM21148Crosspoint());
        chipsHandedToBoards_ = true;
    }
}

void Application::initEthernetNetwork()
{
    ethernetNetwork_ = std::make_shared<EthernetNetwork>(
        option(CommandLineOptions::kEnableControlNetwork) == nullptr);
    // A switch that does not answer is no boot failure.
    ethernetNetwork_->setup();
    linkThread_ = std::make_unique<EthernetLinkHandlerThread>();
    // Built whole before it joins the tree: its port texts are stored under
    // "ETHERNET/<port>".
    ethernetNode_ = std::make_shared<EthernetNode>(linkThread_.get(), ethernetNetwork_.get());
    ZarnNodeStructure::getInstance()->getManagementNode()->addChildNode(ethernetNode_);
}

int Application::hardwareSetup(bool resetHardware)
{
    if (resetHardware) {
        pulseResetLines(kResetPulseMs);
    }
    if (initI2c() != 0 || initSpi() != 0 || initMax7314() != 0) {
        return -1;
    }
    // The board slots get their power only once the expander holds their lines.
    gpio_.setIoPwrEn(true);
    return 0;
}

int Application::initSpi()
{
    Log* log = CpuLog::getLog();
    log->log(Log::Notice, "Init", 0, "Initializing Spi");
    // The third node carries the crosspoints' glitch pulse.
    static const char* const kFailures[kSpiBusCount] = {
        "BOOT: Cannot open SPI device /dev/spidev3.0",
        "BOOT: Cannot open SPI device /dev/spidev3.1",
        "BOOT: Cannot open SPI glitch device /dev/spidev3.2"};
    for (unsigned int i = 0; i < kSpiBusCount; ++i) {
        int opened = -1;
        spiBuses_[i] = bxr::Platform::get().spiBus(kSpiBuses[i], &opened);
        if (opened != 0) {
            log->log(Log::Fatal, "HW", 0, "%s", kFailures[i]);
            return -1;
        }
    }
    return 0;
}

void Application::createSystemDebugView()
{
    SystemDebugNode* debug = SystemDebugNode::getInstance();
    ZarnNodeStructure::getInstance()->getSystemNode()->addChildNode(debug->getSharedPointer());
    debug->init(std::make_shared<GpioProperty>(gpio_.getGpio(ZarnGpio::IoBootRs), "BootRs"),
                std::make_shared<GpioProperty>(gpio_.getGpio(ZarnGpio::IoBootEth), "BootEth"),
                std::make_shared<GpioProperty>(gpio_.getGpio(ZarnGpio::IoPwrEn), "PowerEnable"));
}

void Application::start()
{
    ApplicationCommon::start();
    if (linkThread_) {
        linkThread_->start();
    }
    startControlPorts();
    startBoardManager();
    CpuLog::getLog()->log(Log::Notice, "HW", 0, "Enabling power for boards");
    powerBoards();
    startHealthThread();
    setRunning(true);
}

void Application::stop()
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
