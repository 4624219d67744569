#include "daemon/Application.h"

#include "app/Buzzer.h"
#include "app/GpioProperty.h"
#include "app/SystemDebugNode.h"
#include "app/SystemNode.h"
#include "app/ZarnNodeStructure.h"
#include "app/ZarnSystemdAccess.h"
#include "daemon/CommandLineOptions.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/SerialControlPortHandler.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/Platform.h"
#include "runtime/ThreadList.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <thread>

struct Application::Request
{
    bool (SystemNode::*isRequired)() const;
    const char* verb;
    // Null: the build's own unit.
    const char* unit;
};

// In the order the loop checks them.
const Application::Request Application::kRequests[] = {
    {&SystemNode::isSoftResetRequired, "restart", nullptr},
    {&SystemNode::isRestartRequired, "start", "reboot.target"},
    {&SystemNode::isFactoryResetRequired, "start", "factorydefault.target"},
};

const char* const Application::kSpiBuses[kSpiBusCount] = {"/dev/spidev3.0", "/dev/spidev3.1",
                                                          "/dev/spidev3.2"};

namespace {
void sleepMs(unsigned int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

const char* const kCardNames[] = {"ZARN-24x24-HSMB", "ZARN-CECU"};
constexpr unsigned int kCardCount = sizeof(kCardNames) / sizeof(kCardNames[0]);
}  // namespace

Application::Application(ArgumentParser* parser) : ApplicationCommon(parser)
{
    DebugProtocolBoard::instance = this;
}

Application::~Application()
{
    // The debug pins are this object's lines, the SERIAL node's client the
    // port handler's: both go before what they use.
    SystemDebugNode::resetInstance();
    if (controlPortsSetUp_) {
        ZarnNodeStructure::getInstance()->getManagementNode()->removeChildNode(
            SerialControlPortHandler::kSerialNodeName);
        SerialControlPortHandler::destroy();
    }
    SerialControlPortHandler::setNodeFactory(nullptr);
    if (DebugProtocolBoard::instance == this) {
        DebugProtocolBoard::instance = nullptr;
    }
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
    // The port's result is not a boot failure: the daemon serves TCP anyway.
    SerialControlPortHandler::setNodeFactory(&serialNodes_);
    SerialControlPortHandler::init(skeleton->getManagementNode());
    controlPortsSetUp_ = true;

    Buzzer& buzzer = Buzzer::getInstance();
    buzzer.init();
    if (skeleton->buzzerOnStartup()) {
        buzzer.beep(true);
        sleepMs(kStartupBeepMs);
        buzzer.beep(false);
    }

    skeleton->initRemainingNodes();
    createSystemDebugView();
    return 0;
}

int Application::hardwareSetup(bool pulseResetLines)
{
    if (pulseResetLines) {
        gpio_.setHsmbReset(false);
        gpio_.setZrcpReset(false);
        sleepMs(kResetPulseMs);
        gpio_.setHsmbReset(true);
        gpio_.setZrcpReset(true);
        sleepMs(kResetPulseMs);
    }
    if (initI2c() != 0 || initSpi() != 0) {
        return -1;
    }
    Log* log = CpuLog::getLog();
    log->log(Log::Notice, "Init", 0, "Initializing Max7314");
    if (gpio_.initMax7314(i2cBus_) != 0) {
        log->log(Log::Fatal, "HW", 0, "BOOT: Cannot init GPIO expander");
        return -1;
    }
    // The board slots get their power only once the expander holds their lines.
    gpio_.setIoPwrEn(true);
    return 0;
}

int Application::initI2c()
{
    Log* log = CpuLog::getLog();
    log->log(Log::Notice, "Init", 0, "Initializing I2C");
    int opened = -1;
    i2cBus_ = bxr::Platform::get().i2cBus(kChassisI2cBus, &opened);
    if (opened != 0) {
        log->log(Log::Fatal, "HW", 0, "BOOT: Cannot open I2C device");
        return -1;
    }
    sleepMs(kI2cSettleMs);
    return 0;
}

int Application::initSpi()
{
    Log* log = CpuLog::getLog();
    log->log(Log::Notice, "Init", 0, "Initializing Spi");
    // The third node carries the crosspoints' glitch pulse.
    static const char* const kFailures[kSpiBusCount] = {
        "BOOT: Cannot open SPI device /dev/spidev3.0", "BOOT: Cannot open SPI device /dev/spidev3.1",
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
    if (controlPortsSetUp_) {
        SerialControlPortHandler::getInstance()->start();
    }
    setRunning(true);
}

void Application::stop()
{
    setRunning(false);
    if (controlPortsSetUp_) {
        SerialControlPortHandler::getInstance()->stop();
    }
    ApplicationCommon::stop();
}

bool Application::handleKey(int key)
{
    switch (key) {
    case 'q':
        return false;
    case 'o':
        NotificationGenerator::getInstance()->printSubscriptions();
        break;
    case 't': {
        char table[ThreadList::kListBufferSize];
        ThreadList::getInstance()->getThreadList(table, sizeof(table));
        fputs(table, stdout);
        fflush(stdout);
        break;
    }
    default:
        break;
    }
    return true;
}

void Application::serviceSystemRequests()
{
    const std::shared_ptr<SystemNode> system = ZarnNodeStructure::getInstance()->getSystemNode();
    for (unsigned int i = 0; i < kRequestCount; ++i) {
        commands_[i].hasExited();  // reaps a finished command
        if (!issued_[i] && ((*system).*kRequests[i].isRequired)()) {
            const char* unit = kRequests[i].unit != nullptr ? kRequests[i].unit : ownUnit();
            issued_[i] = ZarnSystemdAccess::startInBackground(commands_[i], kRequests[i].verb, unit);
        }
    }
}

void Application::loop()
{
    const timespec period{0, static_cast<long>(kLoopPeriodMs) * 1000000L};
    while (isRunning()) {
        if (_kbhit(console_) && !handleKey(_getch(console_))) {
            return;
        }
        serviceSystemRequests();
        // A signal cuts the sleep short; the flag is checked at once.
        nanosleep(&period, nullptr);
    }
}

const char* Application::DebugProtocol__ProductName()
{
    return kProductName;
}

const char* Application::DebugProtocol__CardName(unsigned char card)
{
    return card < kCardCount ? kCardNames[card] : nullptr;
}

// The chips of the motherboard are the crosspoint driver's; until the
// crosspoint exists no card has a chip to offer.
const char* Application::DebugProtocol__ChipName(unsigned char, unsigned char)
{
    return nullptr;
}

unsigned int Application::DebugProtocol__Read(unsigned char, unsigned char, unsigned char, unsigned char,
                                              unsigned char, unsigned char*)
{
    return 0;
}

unsigned int Application::DebugProtocol__Write(unsigned char, unsigned char, unsigned char, unsigned char,
                                               unsigned char, unsigned char*)
{
    return 0;
}
