#include "daemon/Application.h"

#include "app/Buzzer.h"
#include "app/GpioProperty.h"
#include "app/SystemDebugNode.h"
#include "app/SystemNode.h"
#include "app/ZarnNodeStructure.h"
#include "avoverip/Client.h"
#include "avoverip/DeviceManager.h"
#include "boards/BoardDescriptor.h"
#include "boards/BoardManager.h"
#include "daemon/CommandLineOptions.h"
#include "identity/ZarnUid.h"
#include "objecttree/DatabaseInitilazier.h"
#include "routing/CrosspointManagement.h"
#include "routing/PhysicalCrosspoint.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/PlainPortsBuilder.h"
#include "routing/RoomConfig.h"
#include "routing/RoomNameNode.h"
#include "routing/StandInCrosspoint.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/hw/Platform.h"

#include <google/protobuf/stubs/common.h>

const char* const Application::kSpiBuses[kSpiBusCount] = {"/dev/spidev3.0", "/dev/spidev3.1",
                                                          "/dev/spidev3.2"};

Application::Application(ArgumentParser* parser)
    : FrameApplication(parser, "core"),
      blueriverClient_(std::make_unique<bxr::blueriver::Client>(kAvOverIpServerUrl)),
      deviceManager_(std::make_unique<bxr::blueriver::DeviceManager>(blueriverClient_.get()))
{}

Application::~Application()
{
    if (crosspointManagement_ != nullptr) {
        const std::shared_ptr<Bx3Node> room = CrosspointManagement::getRoomBase();
        if (room != nullptr) {
            ZarnNodeStructure::getInstance()->getRootNode()->removeChildNode(room);
        }
        crosspointManagement_.reset();
        PhysicalCrosspointManager::destroyInstance();
        RoomConfig::setRoomPortsBuilder(nullptr);
    }
    ZarnUid::destroy();
    deleteMdnsPublication();
    // No message of the process is used past here: the protocol-buffer
    // runtime frees its process-wide data.
    google::protobuf::ShutdownProtobufLibrary();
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
    if (initBoardManager(gpio_.getMax7314(), gpio_.getGpio(ZarnGpio::IoBootRs),
                         gpio_.getGpio(ZarnGpio::IoBootEth), zarnBoards, kZarnBoardCount,
                         option(CommandLineOptions::kBoardEmulation) != nullptr) != 0) {
        return -1;
    }

    if (initEdidManagement() != 0) {
        CpuLog::getLog()->log(Log::Fatal, "SW", 0, "BOOT: Failed to init EdidManagement");
        return -1;
    }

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
    return 0;
}

void Application::initCrosspoints()
{
    Log* log = CpuLog::getLog();
    log->log(Log::Notice, "XpInit", 0, "Init Physical Crosspoints");
    // Four video ports per input or output slot; four audio ports per
    // input or output board and sixteen per low-speed audio board.
    const BoardManager* boards = BoardManager::getInstance();
    const unsigned inputSlots = boards->getInputSlotsCount();
    const unsigned outputSlots = boards->getOutputSlotsCount();
    const unsigned audioSlots = boards->getLowspeedSlotsCount();
    const auto videoInputs = static_cast<unsigned short>(4 * inputSlots);
    const auto videoOutputs = static_cast<unsigned short>(4 * outputSlots);
    const auto audioInputs = static_cast<unsigned short>(4 * (inputSlots + 4 * audioSlots));
    const auto audioOutputs = static_cast<unsigned short>(4 * (outputSlots + 4 * audioSlots));
    videoCrosspoint_ = std::make_unique<StandInCrosspoint>(videoInputs, videoOutputs, log, "HW");
    audioCrosspoint_ =
        std::make_unique<StandInCrosspoint>(audioInputs, audioOutputs, log, "EthernetNetwork");

    crosspointManagement_ =
        std::make_unique<CrosspointManagement>(DatabaseInitilazier::getInstance()->getDatabase());
    crosspointManagement_->initPhysicalCrosspointManagement(nullptr, nullptr, log);
    crosspointManagement_->setVideoCrosspointHardwareInterface(videoCrosspoint_.get());
    crosspointManagement_->setPortNumbers(LAYER_VIDEO, videoInputs, videoOutputs);
    crosspointManagement_->setAudioCrosspointHardwareInterface(audioCrosspoint_.get());
    crosspointManagement_->setPortNumbers(LAYER_AUDIO, audioInputs, audioOutputs);
    portsBuilder_ = std::make_unique<PlainPortsBuilder>();
    RoomConfig::setRoomPortsBuilder(portsBuilder_.get());
    crosspointManagement_->updateLayers(false);
    PhysicalCrosspointManager* manager = PhysicalCrosspointManager::getInstance();
    for (LayerType_t layer : {LAYER_VIDEO, LAYER_AUDIO}) {
        manager->getPhysicalCrosspoint(layer)->loadStartupCrosspointState(CROSSPOINT_STATE_STORED);
    }
    log->log(Log::Notice, "XpInit", 0, "Init Physical Crosspoints Done.");

    log->log(Log::Notice, "XpInit", 0, "Loading crosspoint states");
    CrosspointManagement::setRoomNodeBuilder(&RoomNameNode::build);
    crosspointManagement_->initLogicalCrosspointManagement(
        ZarnNodeStructure::getInstance()->getRootNode().get());
    log->log(Log::Notice, "XpInit", 0, "Loading crosspoint states done");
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
    startControlPorts();
    startBoardManager();
    CpuLog::getLog()->log(Log::Notice, "HW", 0, "Enabling power for boards");
    powerBoards();
    setRunning(true);
}

void Application::stop()
{
    setRunning(false);
    stopBoardManager();
    stopControlPorts();
    ApplicationCommon::stop();
}
