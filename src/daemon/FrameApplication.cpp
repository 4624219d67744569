/*
 * Builds the hardware and subsystems a frame needs on top of the common start-up, as separate
 * steps for a derived application to call in order. The I2C bus is opened before the health poller
 * and the crosspoints, which are handed it; the board manager is set up before the EDID handler
 * and the crosspoint hooks, which draw on it. Flags record which steps ran, so that start, stop
 * and teardown can skip the rest. Once running, the main loop reads console keys and turns
 * requests found in the system node into systemd commands. The object also answers the debug
 * protocol, passing chip access on to the crosspoint card.
 */
#include "daemon/FrameApplication.h"

#include "app/Buzzer.h"
#include "app/SystemDebugNode.h"
#include "app/SystemNode.h"
#include "app/ZarnNodeStructure.h"
#include "app/ZarnSystemdAccess.h"
#include "boards/BoardManager.h"
#include "boards/BoardManagerView.h"
#include "boards/PortsBuilderZarN.h"
#include "boards/ZarnAudioPortConfigurator.h"
#include "boards/ZarnPortStatusNodeBuilder.h"
#include "boards/ZarnVideoPortConfigurator.h"
#include "daemon/CommandLineOptions.h"
#include "daemon/DaemonBoardServices.h"
#include "daemon/DaemonModuleNodes.h"
#include "edid/EdidHandler.h"
#include "edid/EdidManagement.h"
#include "edid/FactoryEdidDescriptors.h"
#include "health/PowerDrawerView.h"
#include "health/ZarnHealthStatus.h"
#include "objecttree/NodeStructure.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/SerialControlPortHandler.h"
#include "routing/CrosspointInitializer.h"
#include "routing/RoomConfig.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/OsDuration.h"
#include "runtime/OsSystem.h"
#include "runtime/ThreadList.h"
#include "runtime/hw/Platform.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <thread>

// One row ties a question put to the system node to the systemd verb and unit that carry out the
// request.
struct FrameApplication::Request
{
    // A pointer to a const member function lets one loop put a different question to the same node
    // for each row.
    bool (SystemNode::*isRequired)() const;
    const char* verb;
    // Null: the build's own unit.
    const char* unit;
};

// In the order the loop checks them.
const FrameApplication::Request FrameApplication::kRequests[] = {
    {&SystemNode::isSoftResetRequired, "restart", nullptr},
    {&SystemNode::isRestartRequired, "start", "reboot.target"},
    {&SystemNode::isFactoryResetRequired, "start", "factorydefault.target"},
};

namespace {
// The position is the debug protocol's card number, so reordering the names renumbers the cards;
// the chip access below serves card 0 alone.
const char* const kCardNames[] = {"ZARN-24x24-HSMB", "ZARN-CECU"};
constexpr unsigned int kCardCount = sizeof(kCardNames) / sizeof(kCardNames[0]);
}  // namespace

FrameApplication::FrameApplication(ArgumentParser* parser, const char* ownUnit)
    : ApplicationCommon(parser), ownUnit_(ownUnit)
{
    // The debug protocol reaches the application through this static pointer, so the object must
    // stay at its address until the destructor withdraws it.
    DebugProtocolBoard::instance = this;
}

FrameApplication::~FrameApplication()
{
    // Its thread asks the board manager, which goes below.
    stopHealthThread();
    // The tree is destroyed later, by the base class, and holds the address of a member of this
    // object; the address is taken back before that member goes.
    if (moduleNodesInstalled_) {
        ZarnNodeStructure::getInstance()->setModuleNodeFactory(nullptr);
    }
    // The debug pins are this object's lines, the SERIAL node's client the
    // port handler's: both go before what they use. The boards hang in the
    // tree by plain pointers: they leave it before it goes.
    SystemDebugNode::getInstance()->setBoardSwitches(nullptr);
    SystemDebugNode::resetInstance();
    // Undoes initEdidManagement in reverse: the room configuration drops its plain pointer, the
    // node leaves the tree, and only then is this reference released.
    if (edidManagement_) {
        RoomConfig::setEdidManagement(nullptr);
        ZarnNodeStructure::getInstance()->getRootNode()->removeChildNode(edidManagement_);
        edidManagement_.reset();
    }
    // The board manager knows the handler by a plain pointer, which is cleared before the handler
    // is destroyed.
    if (edidHandler_) {
        BoardManager::getInstance()->setEdidHandler(nullptr);
        edidHandler_.reset();
    }
    // The views leave their drawers' events before the poller takes the
    // drawers and their timers away.
    deletePowerDrawerViews();
    ZarnHealthStatus::destroy();
    if (boardManagerSetUp_) {
        boardManagerView_.reset();
        BoardManager::destroyInstance();
    }
    if (controlPortsSetUp_) {
        ZarnNodeStructure::getInstance()->getManagementNode()->removeChildNode(
            SerialControlPortHandler::kSerialNodeName);
        SerialControlPortHandler::destroy();
    }
    // The factory is a member that ends with this object, so its address is withdrawn whether or
    // not the ports were set up.
    SerialControlPortHandler::setNodeFactory(nullptr);
    // Cleared only while it still points here, so an application built later keeps its own
    // registration.
    if (DebugProtocolBoard::instance == this) {
        DebugProtocolBoard::instance = nullptr;
    }
}

int FrameApplication::initI2c()
{
    Log* log = CpuLog::getLog();
    log->log(Log::Notice, "Init", 0, "Initializing I2C");
    // Starts out as a failure, so a call that leaves the value alone counts as a bus that was not
    // opened.
    int opened = -1;
    i2cBus_ = bxr::Platform::get().i2cBus(kChassisI2cBus, &opened);
    if (opened != 0) {
        log->log(Log::Fatal, "HW", 0, "BOOT: Cannot open I2C device");
        // Whatever pointer came back is dropped, so no later step can be handed a bus that failed
        // to open.
        i2cBus_ = nullptr;
        return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kI2cSettleMs));
    return 0;
}

void FrameApplication::initControlPorts()
{
    // The port's result is not a boot failure: the daemon serves TCP anyway.
    SerialControlPortHandler::setNodeFactory(&serialNodes_);
    (void)SerialControlPortHandler::init(ZarnNodeStructure::getInstance()->getManagementNode());
    // Set whatever init answered, so starting, stopping and teardown also cover a handler whose
    // set-up failed.
    controlPortsSetUp_ = true;
}

void FrameApplication::startControlPorts()
{
    // The flag is tested first, so a build that never set up the ports does not reach the handler;
    // a failed start is logged and the daemon runs on.
    if (controlPortsSetUp_ && SerialControlPortHandler::getInstance()->start() != 0) {
        CpuLog::getLog()->log(Log::Error, "SW", 0, "Cannot start the serial control ports");
    }
}

void FrameApplication::stopControlPorts()
{
    if (controlPortsSetUp_) {
        SerialControlPortHandler::getInstance()->stop();
    }
}

int FrameApplication::initBoardManager(std::shared_ptr<GpioBus> expander,
                                       std::shared_ptr<Gpio> serialBoot,
                                       std::shared_ptr<Gpio> ethernetBoot,
                                       const BoardDescriptor* rows, unsigned int count,
                                       bool emulation, bxr::blueriver::AvxPortManager* portManager,
                                       bxr::ExtenderBoardFactoryInterface* extenderFactory)
{
    BoardManager* manager = BoardManager::getInstance();
    // Set before init can fail, so that the destructor also destroys a manager that was only
    // partly set up; the view is then still null, and resetting it does nothing.
    boardManagerSetUp_ = true;
    // Before init: the boards' DEBUG nodes take their identity editors from it.
    manager->setServices(&DaemonBoardServices::getInstance());
    manager->setExtenderBoardFactory(extenderFactory);
    // The expander and both boot lines are moved from in this call and must not be used below it.
    // On failure the debug switches and the view are not attached.
    if (manager->init(std::move(expander), std::move(serialBoot), std::move(ethernetBoot), rows,
                      count, portManager, option(CommandLineOptions::kControlNamespace),
                      emulation) != 0) {
        return -1;
    }
    // The switches under /SYS/DEBUG load their stored values into it.
    SystemDebugNode::getInstance()->setBoardSwitches(manager);
    boardManagerView_ = std::make_shared<BoardManagerView>();
    boardManagerView_->init(ZarnNodeStructure::getInstance()->getSystemNode());
    return 0;
}

int FrameApplication::initEdidManagement()
{
    Log* log = CpuLog::getLog();
    log->log(Log::Notice, "Init", 0, "Initializing Edid Management");
    BoardManager* manager = BoardManager::getInstance();
    // Handler and manager refer to each other: the handler is built on the manager, which then
    // gets a plain pointer back. Ownership stays with edidHandler_, so the manager's pointer has
    // to be cleared first at the end.
    edidHandler_ = std::make_unique<EdidHandler>(manager);
    manager->setEdidHandler(edidHandler_.get());
    edidManagement_ = std::make_shared<EdidManagement>(
        kUserEdids, kDynamicEdids, kEdidPorts, zarnFactoryEdidTable, zarnFactoryEdidCount,
        EdidType::F, FactoryEdidDescriptors::getFactoryIndex(FactoryEdidDescriptors::univHdmiAll));
    ZarnNodeStructure::getInstance()->getRootNode()->addChildNode(edidManagement_);
    RoomConfig::setEdidManagement(edidManagement_.get());
    const ErrorCode initialised = edidManagement_->init(true);
    // By now the node hangs in the tree and the room configuration points to it. A failure leaves
    // both in place, and the destructor detaches them because edidManagement_ is set.
    if (initialised.hasError()) {
        log->log(Log::Fatal, "SW", initialised.getValue(), "BOOT: Failed to init EdidManagement");
        return -1;
    }
    // A refused port is logged by the management and is no boot failure.
    edidManagement_->assignInputPortWriteInterface(edidHandler_.get()).ignoreErrorCheck();
    return 0;
}

void FrameApplication::startBoardManager()
{
    if (boardManagerSetUp_ && BoardManager::getInstance()->start() != 0) {
        CpuLog::getLog()->log(Log::Error, "SW", 0, "Cannot start the board manager");
    }
}

void FrameApplication::powerBoards()
{
    // Only reports the power as enabled; this method switches no power line itself.
    if (boardManagerSetUp_) {
        BoardManager::getInstance()->event_PowerEnabled();
    }
}

void FrameApplication::stopBoardManager()
{
    // Stops the manager only while it is running, so calling this again or before the start does
    // nothing.
    if (boardManagerSetUp_ && BoardManager::getInstance()->isRunning()) {
        BoardManager::getInstance()->stop();
    }
}

void FrameApplication::beepOnce()
{
    Buzzer& buzzer = Buzzer::getInstance();
    buzzer.beep(true);
    // The buzzer is switched on and off by separate calls, so the calling thread sleeps through
    // the length of the beep.
    std::this_thread::sleep_for(std::chrono::milliseconds(kStartupBeepMs));
    buzzer.beep(false);
}

// The result tells the loop whether to go on: only 'q' answers false, and unknown keys are
// ignored.
bool FrameApplication::handleKey(int key)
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
            // Flushed at once, as standard output may be buffered and the table would otherwise
            // appear late.
            fflush(stdout);
            break;
        }
        default:
            break;
    }
    return true;
}

void FrameApplication::serviceSystemRequests()
{
    const std::shared_ptr<SystemNode> system = ZarnNodeStructure::getInstance()->getSystemNode();
    for (unsigned int i = 0; i < kRequestCount; ++i) {
        // Runs on every pass, also for rows already issued, because the loop does not wait for a
        // command after starting it.
        commands_[i].poll();
        // A request that stays set is issued once. If start answers false, issued_ stays false and
        // the command is tried again on the next pass.
        if (!issued_[i] && ((*system).*kRequests[i].isRequired)()) {
            // Row 0 has no unit, so a soft reset becomes "restart" of ownUnit_, while row 1
            // becomes "start" of reboot.target.
            const char* unit = kRequests[i].unit != nullptr ? kRequests[i].unit : ownUnit_;
            issued_[i] = commands_[i].start(kRequests[i].verb, unit);
        }
    }
}

void FrameApplication::loop()
{
    // The nanosecond field must stay below one billion, so kLoopPeriodMs has to be less than 1000;
    // a period of 50 ms, for instance, gives 50000000.
    const timespec period{0, static_cast<long>(kLoopPeriodMs) * 1000000L};
    // The running flag must be set before the loop is entered, or it returns without a single
    // pass.
    while (isRunning()) {
        // _getch would block without a waiting key, so _kbhit is asked first and the short circuit
        // skips the read. One key at most is handled per pass, and 'q' leaves before the system
        // requests are looked at.
        if (_kbhit(console_) && !handleKey(_getch(console_))) {
            return;
        }
        serviceSystemRequests();
        // A signal cuts the sleep short; the flag is checked at once.
        nanosleep(&period, nullptr);
    }
}

void FrameApplication::pulseResetLines(unsigned int pulseMs)
{
    // Both lines are low together for one pulse, then released. The second wait gives the chips
    // the same time to come up before anyone talks to them, so a pulse of 20 ms blocks the caller
    // for about 40 ms.
    gpio_.setHsmbReset(false);
    gpio_.setZrcpReset(false);
    Os::System::sleep(Os::Duration::inMs(pulseMs));
    gpio_.setHsmbReset(true);
    gpio_.setZrcpReset(true);
    Os::System::sleep(Os::Duration::inMs(pulseMs));
}

int FrameApplication::initMax7314()
{
    Log* log = CpuLog::getLog();
    log->log(Log::Notice, "Init", 0, "Initializing Max7314");
    if (gpio_.initMax7314(getI2cBus()) != 0) {
        log->log(Log::Fatal, "HW", 0, "BOOT: Cannot init GPIO expander");
        return -1;
    }
    return 0;
}

const char* FrameApplication::DebugProtocol__ProductName()
{
    return kProductName;
}

const char* FrameApplication::DebugProtocol__CardName(unsigned char card)
{
    // With two names, cards 0 and 1 are answered and card 2 or above gets null instead of a read
    // past the table.
    return card < kCardCount ? kCardNames[card] : nullptr;
}

const char* FrameApplication::DebugProtocol__ChipName(unsigned char card, unsigned char chip)
{
    // Card 1 has a name but no chips to offer here, and card 0 has them only while crosspointCard_
    // is set; otherwise the answer is null.
    return card == 0 && crosspointCard_ != nullptr
               ? crosspointCard_->DebugProtocol__ChipName(card, chip)
               : nullptr;
}

unsigned int FrameApplication::DebugProtocol__Read(unsigned char card, unsigned char chip,
                                                   unsigned char page, unsigned char address,
                                                   unsigned char length, unsigned char* data)
{
    // Without a reachable card the answer is 0 and the caller's buffer is left untouched, so the
    // result has to be checked before the data is used.
    return card == 0 && crosspointCard_ != nullptr
               ? crosspointCard_->DebugProtocol__Read(card, chip, page, address, length, data)
               : 0;
}

unsigned int FrameApplication::DebugProtocol__Write(unsigned char card, unsigned char chip,
                                                    unsigned char page, unsigned char address,
                                                    unsigned char length, unsigned char* data)
{
    // The same condition as for reading: for another card, or with no crosspoint card set, nothing
    // is written and the answer is 0.
    return card == 0 && crosspointCard_ != nullptr
               ? crosspointCard_->DebugProtocol__Write(card, chip, page, address, length, data)
               : 0;
}

void FrameApplication::initHealthStatus()
{
    // Needs the bus from initI2c, and has to come before createPowerDrawerView, which takes its
    // two drawers from this poller.
    ZarnHealthStatus::init(i2cBus_, true);
    ZarnNodeStructure::getInstance()->setModuleNodeFactory(&moduleNodes_);
    moduleNodesInstalled_ = true;
}

void FrameApplication::createPowerDrawerView()
{
    ZarnHealthStatus* health = ZarnHealthStatus::getInstance();
    // Without a poller there are no drawers to show: both views stay null, which
    // deletePowerDrawerViews accepts.
    if (health == nullptr) {
        return;
    }
    NodeStructure* tree = NodeStructure::getInstance();
    // The nodes are looked up by path and not made here, so the skeleton has to hold them before
    // this step runs.
    powerDrawerViews_[0] = std::make_shared<PowerDrawerView>(
        health->getPowerDrawer1(), tree->getNode(NodePath("/SYS/POWERCOMBINER/POWERDRAWER1")));
    powerDrawerViews_[1] = std::make_shared<PowerDrawerView>(
        health->getPowerDrawer2(), tree->getNode(NodePath("/SYS/POWERCOMBINER/POWERDRAWER2")));
}

void FrameApplication::initCrosspoints(SpiBus* chip0Bus, SpiBus* chip1Bus, SpiBus* glitchBus,
                                       std::shared_ptr<Gpio> update, std::shared_ptr<Gpio> reset,
                                       std::shared_ptr<CrosspointHardwareInterface> audio,
                                       bool chipSwitch)
{
    const BoardManager* boards = BoardManager::getInstance();
    CrosspointInitializer::FrameHooks hooks;
    // The slot counts are copied from the board manager at this moment, so it must already know
    // its board rows.
    hooks.inputSlots = boards->getInputSlotsCount();
    hooks.outputSlots = boards->getOutputSlotsCount();
    hooks.lowspeedSlots = boards->getLowspeedSlotsCount();
    // This object owns both builders while the hooks carry plain pointers to them, so the builders
    // have to live as long as the hooks are used.
    portsBuilder_ =
        std::make_unique<PortsBuilderZarN>(ZarnNodeStructure::getInstance()->getRootNode());
    hooks.portsBuilder = portsBuilder_.get();
    portStatusBuilder_ = std::make_unique<ZarnPortStatusNodeBuilder>();
    hooks.portStatusBuilder = portStatusBuilder_.get();
    // Captures nothing, so the hook does not depend on this object's lifetime; the explicit
    // conversion makes the interface pointer the lambda's return type.
    hooks.videoPortConfigurator = [](PhysicalCrosspoint* crosspoint, bool elevationOff) {
        return std::unique_ptr<PortConfigInterface>(
            std::make_unique<ZarnVideoPortConfigurator>(crosspoint, elevationOff));
    };
    hooks.audioPortConfigurator = [](PhysicalCrosspoint* crosspoint) {
        return std::unique_ptr<PortConfigInterface>(
            std::make_unique<ZarnAudioPortConfigurator>(crosspoint));
    };
    CrosspointInitializer* crosspoints = CrosspointInitializer::getInstance();
    // Handed over ahead of init, so the hooks are in place when the crosspoints are built; they
    // are moved from and must not be used below.
    crosspoints->setFrameHooks(std::move(hooks));
    crosspoints->init(chip0Bus, chip1Bus, glitchBus, std::move(update), std::move(reset),
                      std::move(audio), i2cBus_, true, chipSwitch);
    // Only now has the AUDIO layer its stored routes to make again.
    BoardManager::getInstance()->setCrosspointReload(&crosspointReload_);
    crosspointReloadInstalled_ = true;
}

void FrameApplication::deleteCrosspoints()
{
    // The reload hook is withdrawn before the crosspoints go, so the board manager cannot use it
    // on them afterwards. The flag lets this also run when the set-up never got that far.
    if (crosspointReloadInstalled_) {
        BoardManager::getInstance()->setCrosspointReload(nullptr);
        crosspointReloadInstalled_ = false;
    }
    CrosspointInitializer::destroyInstance();
}

void FrameApplication::deletePowerDrawerViews()
{
    // Released in the reverse of their creation. Resetting an empty pointer does nothing, so the
    // destructor may call this again after an earlier call.
    powerDrawerViews_[1].reset();
    powerDrawerViews_[0].reset();
}
