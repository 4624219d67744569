#include "boards/Board.h"

#include "app/SystemNode.h"
#include "app/ZarnNodeStructure.h"
#include "boards/BoardHelper.h"
#include "boards/BoardManager.h"
#include "boards/BoardNode.h"
#include "boards/BoardStream.h"
#include "boards/CachedMountedNode.h"
#include "objecttree/SymlinkProperty.h"
#include "runtime/LogPool.h"
#include "runtime/SocketAddress.h"
#include "runtime/hw/GpioBusPin.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr unsigned int kFacilityLocal0 = 128;
constexpr const char* kTag = "Board";
constexpr const char* kHealthPath = "/SYS/HEALTH";
// The board node's texts that the health mirror shows under its own name.
const char* const kHealthSymlinks[] = {"Status", "ProductName", "SerialNumber", "PartNumber"};

}  // namespace

Board::Board(BoardDescriptor row, BoardManager* manager, GpioBus* bus,
             std::shared_ptr<Gpio> serialBoot, std::shared_ptr<Gpio> ethernetBoot,
             std::shared_ptr<SystemNode> system, const char* netnsPath)
    : ConnectableDevice(ConnectionStateCounted),
      MountedDevice("MNT", this, nullptr),
      BoardStateMachine(netnsPath, manager != nullptr ? manager->getClock() : nullptr),
      name_(BoardHelper::generateName(row.type, row.slot)),
      networkNamespace_(netnsPath),
      boardType_(row.type),
      slotNumber_(row.slot),
      frameBoardIndex_(row.frameBoardIndex),
      serialBoot_(std::move(serialBoot)),
      ethernetBoot_(std::move(ethernetBoot)),
      manager_(manager),
      log_(LogPool::getInstance()->getLog(name_.c_str(), kFacilityLocal0))
{
    setupNetwork(row.ip, netnsPath);
    setupGpio(bus, row.pin);
    setupNodes(std::move(system));
    listeners.push_back(this);
    videoBasePort_ = BoardHelper::calculateBasePortId(LAYER_VIDEO, slotNumber_, boardType_);
    audioBasePort_ = BoardHelper::calculateBasePortId(LAYER_AUDIO, slotNumber_, boardType_);
}

Board::~Board()
{
    if (timerRegistered_.exchange(false) && manager_ != nullptr) {
        manager_->getTimerService()->unregisterTimer(this);
    }
    {
        std::lock_guard<std::mutex> guard(linkMutex_);
        dropLinkLocked();
    }
    if (healthMirror_ && health_) {
        health_->removeChild(healthMirror_.get());
    }
    if (boardNode_) {
        boardNode_->removeChild(this);
        if (system_) {
            system_->removeChild(boardNode_.get());
        }
    }
}

void Board::setupNetwork(const char* ip, const char* netnsPath)
{
    const SocketAddress target(ip, kBoardPort);
    stream_ = std::make_shared<BoardStream>(&target, netnsPath);
    setTcpStream(stream_);
    ipAddress_.parse(ip);
}

void Board::setupGpio(GpioBus* bus, unsigned char pin)
{
    pin_ = std::make_shared<GpioBusPin>(bus, pin);
}

void Board::setupNodes(std::shared_ptr<SystemNode> system)
{
    system_ = std::move(system);
    boardNode_ = std::make_shared<BoardNode>(name_.c_str(), *this);
    if (system_) {
        system_->addChild(boardNode_.get());
    }
    boardNode_->addChild(this);
    if (!healthMirror_) {
        healthMirror_ = std::make_unique<CachedMountedNode>(name_.c_str(), this, kHealthPath);
        for (const char* name : kHealthSymlinks) {
            healthMirror_->addProperty(
                std::make_shared<SymlinkProperty>(name, boardNode_->getPropertyPointer(name)));
        }
        health_ = ZarnNodeStructure::getInstance()->getHealthNode();
        if (health_) {
            health_->addChild(healthMirror_.get());
        }
    }
}

void Board::stateHandler()
{
    lock();
    runStateAction();
    unlock();
}

// Connection --------------------------------------------------------------------

bool Board::initConnection()
{
    std::lock_guard<std::mutex> guard(linkMutex_);
    // A connection still watched would keep its stale registration.
    dropLinkLocked();
    // The stream opens non-blocking, inside the control network.
    return stream_->init() == 0;
}

bool Board::openConnection()
{
    std::lock_guard<std::mutex> guard(linkMutex_);
    const int result = stream_->connect();
    if (result >= 0 || errno == EINPROGRESS) {
        return true;
    }
    const int error = errno;
    log_->log(Log::Notice, kTag, 0, "[%s] [%s] Connect return code: %d [%s]\n ", name_.c_str(),
              getIpAddress().c_str(), result, std::strerror(error));
    closeStreamLocked();
    return false;
}

bool Board::checkConnectionOpened()
{
    // Not under linkMutex_ while waiting: the wait is bounded, and only
    // this thread opens the link.
    const bool writable = stream_->waitWritable(kConnectWaitMs);
    std::lock_guard<std::mutex> guard(linkMutex_);
    if (!writable) {
        closeStreamLocked();
        return false;
    }
    int socketError = 0;
    if (stream_->getPendingError(&socketError) != 0) {
        log_->log(Log::Notice, kTag, 0, "[%s] [%s] Error getting socket error code: %s\n ",
                  name_.c_str(), getIpAddress().c_str(), std::strerror(errno));
        closeStreamLocked();
        return false;
    }
    if (socketError == 0) {
        log_->log(Log::Notice, kTag, 0, "Connection opened to [%s] [%s]", name_.c_str(),
                  getIpAddress().c_str());
        return true;
    }
    log_->log(Log::Notice, kTag, 0, "Connection failed to [%s] [%s] [%d]", name_.c_str(),
              getIpAddress().c_str(), socketError);
    closeStreamLocked();
    return false;
}

void Board::handleBoardConnected()
{
    // Callbacks still waiting belong to the last connection: a reused
    // signature must not run them with this one's answers.
    dropStaleCallbackCommands();
    std::lock_guard<std::mutex> guard(linkMutex_);
    manager_->addBoardToCommunicationQueue(this);
}

void Board::handleBoardDisconnected()
{
    {
        std::lock_guard<std::mutex> guard(linkMutex_);
        // A reset, a hold or an update that took the link down first has
        // told the machine already; a later connection is not this one.
        if (!manager_->isBoardInCommunicationQueue(this)) {
            return;
        }
        dropLinkLocked();
    }
    boardNode_->clearProperties();
    if (isBoardPresent()) {
        event_ConnectionClosed();
    } else {
        event_CardRemoved();
    }
}

void Board::dropLinkLocked()
{
    if (manager_ != nullptr && manager_->isBoardInCommunicationQueue(this)) {
        manager_->removeBoardFromCommunicationQueue(this);
    }
    closeStreamLocked();
}

void Board::closeStreamLocked()
{
    stream_->close();
}

void Board::closeConnection()
{
    std::lock_guard<std::mutex> guard(linkMutex_);
    dropLinkLocked();
}

bool Board::isConnectionOpen() const
{
    return stream_->isValid() && !stream_->isClosed();
}

std::string Board::getIpAddress() const
{
    char text[kAddressTextLength + 2] = {};
    stream_->getRemoteAddress()->getAddressAsString(text, kAddressTextLength + 1);
    return text;
}

// Presence and reset ------------------------------------------------------------

bool Board::isLineHeldLocked() const
{
    return pulseActive_ || isDebugHold();
}

bool Board::isBoardPresent()
{
    std::lock_guard<std::mutex> guard(pinMutex_);
    if (isLineHeldLocked()) {
        // Reading would make the line an input and let the board go.
        return lastPresent_;
    }
    bool level = false;
    pin_->configureInput().ignoreErrorCheck();
    pin_->getState(&level).ignoreErrorCheck();
    lastPresent_ = level;
    return level;
}

void Board::resetBoard()
{
    {
        std::lock_guard<std::mutex> guard(linkMutex_);
        dropLinkLocked();
    }
    boardNode_->clearProperties();
    {
        std::lock_guard<std::mutex> guard(pinMutex_);
        pulseActive_ = true;
        resetDone_ = false;
        resetTicks_ = 0;
        pin_->configureOutput(true).ignoreErrorCheck();
        pin_->setState(false).ignoreErrorCheck();
    }
    if (manager_->getTimerService()->registerTimer(this, kResetTickMs) == 0) {
        timerRegistered_ = true;
    }
}

void Board::tick()
{
    std::lock_guard<std::mutex> guard(pinMutex_);
    ++resetTicks_;
    if (resetTicks_ == kResetTicks) {
        pulseActive_ = false;
        // A hold set meanwhile keeps the line low.
        if (!isDebugHold()) {
            pin_->setState(true).ignoreErrorCheck();
        }
        resetDone_ = true;
    }
}

bool Board::isResetDone()
{
    return resetDone_.load();
}

void Board::finishResetProcess()
{
    // Not under pinMutex_: the unregistration waits for a running tick.
    manager_->getTimerService()->unregisterTimer(this);
    timerRegistered_ = false;
    std::lock_guard<std::mutex> guard(pinMutex_);
    resetDone_ = false;
    resetTicks_ = 0;
    pulseActive_ = false;
    if (!isDebugHold()) {
        pin_->configureInput().ignoreErrorCheck();
    }
}

void Board::abortResetProcess()
{
    if (timerRegistered_.load()) {
        finishResetProcess();
    }
}

void Board::debug_setReset(bool level)
{
    {
        std::lock_guard<std::mutex> guard(pinMutex_);
        // A reset pulse in progress keeps the line low until it ends.
        if (!pulseActive_) {
            pin_->configureOutput(true).ignoreErrorCheck();
            pin_->setState(level).ignoreErrorCheck();
        }
        setDebugHold(!level);
    }
    if (!level) {
        event_EnterDebug();
    }
}

void Board::signalNewState(unsigned char state)
{
    boardState_.set(BoardStateMachine::State(state));
    boardNode_->updateStatus(getStateAsString(state));
}

// Firmware update, through the board manager ----------------------------------

bool Board::isUpdateInProgress()
{
    return manager_->isBoardUnderUpdate(this);
}

bool Board::fwUpgradeViaEthernet(bool force, bool forceFwu)
{
    return manager_->firmwareUpdateBoard(this, force, forceFwu);
}

bool Board::reviveBoardFromFwp2Mode()
{
    return manager_->reviveBoardFromFwp2Mode(this);
}

bool Board::reviveBoardFromDeadState()
{
    return manager_->reviveBoardFromDeadState(this);
}

bool Board::cancelFirmwareUpdate()
{
    return manager_->cancelFirmwareUpdateBoard(this);
}

bool Board::isInUpdaterMode()
{
    return manager_->getServices().isInUpdaterMode(ipAddress_, networkNamespace_);
}

bool Board::isConnectingThread()
{
    return manager_->isCurrentThread();
}

bool Board::getDoNotReviveBoards()
{
    return manager_->getDoNotReviveBoards();
}

// Initialisation ------------------------------------------------------------------

ErrorCode Board::init()
{
    reSendSubscriptionAndUpdateSubcribers();
    return ErrorCode(0);
}

void Board::switchOnXpLanes()
{
    lanesSwitchedOff_ = false;
}

void Board::switchOffUnusedXpLanes()
{
    lanesSwitchedOff_ = true;
}

void Board::onPropertyChange(const std::string&, const std::string&, const std::string&,
                             MountedDevice*)
{}

bool Board::areAllOpenCloseCommandsAllowed()
{
    return getCurrentState() == State::Initializing;
}

void Board::getPartNumber(char* buffer, unsigned int length)
{
    boardNode_->getPartNumber(buffer, length);
}
