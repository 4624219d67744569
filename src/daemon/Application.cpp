#include "daemon/Application.h"

#include "app/SystemNode.h"
#include "app/ZarnNodeStructure.h"
#include "app/ZarnSystemdAccess.h"
#include "protocol/NotificationGenerator.h"
#include "runtime/ThreadList.h"

#include <time.h>

#include <cstdio>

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

namespace {
const char* const kCardNames[] = {"ZARN-24x24-HSMB", "ZARN-CECU"};
constexpr unsigned int kCardCount = sizeof(kCardNames) / sizeof(kCardNames[0]);
}  // namespace

Application::Application(ArgumentParser* parser) : ApplicationCommon(parser)
{
    DebugProtocolBoard::instance = this;
}

Application::~Application()
{
    if (DebugProtocolBoard::instance == this) {
        DebugProtocolBoard::instance = nullptr;
    }
}

int Application::setup()
{
    if (ApplicationCommon::setup() != 0) {
        return -1;
    }
    return 0;
}

void Application::start()
{
    ApplicationCommon::start();
    setRunning(true);
}

void Application::stop()
{
    setRunning(false);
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
