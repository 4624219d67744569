/*
 * Runs one plugged-in board: its presence and reset line, its TCP link, its initialisation and the
 * property changes it reports. The state machine is stepped through stateHandler, while subscribed
 * changes come in through onPropertyChange. linkMutex_ covers the link together with its place in
 * the manager's communication queue, and pinMutex_ covers the one line that serves both presence
 * and reset; smaller mutexes guard identity, validity, port status nodes and asked resets. init()
 * depends on its order: the slot check needs the product name, and the stored settings need the
 * part number, both read by the identity step.
 */
#include "boards/Board.h"

#include "app/SystemNode.h"
#include "app/ZarnNodeStructure.h"
#include "boards/BoardHelper.h"
#include "boards/BoardManager.h"
#include "boards/BoardNode.h"
#include "boards/BoardPortConfigInterface.h"
#include "boards/BoardPortStatusNodeInterface.h"
#include "boards/BoardStream.h"
#include "boards/CachedMountedNode.h"
#include "boards/EdidHandlerInterface.h"
#include "objecttree/SymlinkProperty.h"
#include "protocol/BX3Escaper.h"
#include "protocol/Bx3ProtocolParser.h"
#include "routing/M21148Crosspoint.h"
#include "runtime/LogPool.h"
#include "runtime/SocketAddress.h"
#include "runtime/SystemLog.h"
#include "runtime/hw/GpioBusPin.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

namespace {

constexpr const char* kBoardTag = "Board";
constexpr const char* kInitTag = "BoardInit";
constexpr const char* kHealthPath = "/SYS/HEALTH";
constexpr const char* kUidPath = "/MANAGEMENT/UID";
constexpr const char* kPackagePath = "/MANAGEMENT/UID/PACKAGE";
constexpr const char* kValidityPath = "/SYS/VALIDITY";
// These are prefixes: a port number counted from 1 is appended, as in /MEDIA/VIDEO/I3.
const std::string kVideoInputPath = "/MEDIA/VIDEO/I";
const std::string kAudioPortPath = "/MEDIA/AUDIO/S";
const std::string kVideoOutputPath = "/MEDIA/VIDEO/O";
const std::string kEmulatedEdidPath = "/EDID/E/E";
const std::string kDynamicEdidPath = "/EDID/D/D";
// Digits of the full image text: the EDID data text (bytes 0-255) and,
// past the DisplayID tag, the section (bytes 257-382).
constexpr std::size_t kEdidTextDigits = 512;
// Two digits stand for one byte, so byte 257 starts at digit 514 and its 126 bytes take 252
// digits. Digits 512 and 513, byte 256, are the tag that is skipped.
constexpr std::size_t kDisplayIdTextStart = 514;
constexpr std::size_t kDisplayIdTextDigits = 252;
// A port key's input bit.
constexpr unsigned int kInputPortKey = 2048;
constexpr unsigned int kVideoPortsPerBoard = 4;
constexpr unsigned int kAudioPortsPerLsBoard = 16;
// The LS boards whose seating changes what the audio routing stored.
constexpr const char* kAuxLsPartNumber = "73405512";
constexpr const char* kDanteLsPartNumber = "73405519";
// The board node's texts that the health mirror shows under its own name.
const char* const kHealthSymlinks[] = {"Status", "ProductName", "SerialNumber", "PartNumber"};

}  // namespace

// A null manager is accepted for construction and destruction and leaves the state machine without
// a clock. Initialisation, reset and update use the manager without testing it, so a board that is
// to run needs one.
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
      log_(LogPool::getInstance()->getLog(name_.c_str(), SystemLog::kFacilityLocal0))
{
    setupNetwork(row.ip, netnsPath);
    setupGpio(bus, row.pin);
    setupNodes(std::move(system));
    listeners.push_back(this);
    // First port of the slot on each layer. ownPort measures the board's range from these, and
    // there 0 means no port.
    videoBasePort_ = BoardHelper::calculateBasePortId(LAYER_VIDEO, slotNumber_, boardType_);
    audioBasePort_ = BoardHelper::calculateBasePortId(LAYER_AUDIO, slotNumber_, boardType_);
}

Board::~Board()
{
    // The timer goes first: a tick that ran later would use the pin and the mutex of a board being
    // destroyed. The exchange clears the flag in the same step that tests it.
    if (timerRegistered_.exchange(false) && manager_ != nullptr) {
        manager_->getTimerService()->unregisterTimer(this);
    }
    {
        std::lock_guard<Mutex> guard(linkMutex_);
        dropLinkLocked();
    }
    // The nodes were added to their parents as bare pointers, so they are taken out before the
    // members that own them are released.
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
    // The slots' addresses are fixed and valid; the stream's target reads the same text.
    (void)ipAddress_.parse(ip);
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
    // The mirror's symlinks take property pointers from boardNode_, so it is built after that
    // node. The health node may be null; the mirror then exists without a parent.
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
    // Asked resets are raised before the lock is taken, so the reset event is not sent with it
    // held, and the state action that follows already sees the state the event led to.
    raiseAskedEvents();
    lock();
    runStateAction();
    unlock();
}

namespace {

// A reset asked by a request has been raised, or its wait is over: whether
// the pulse was refused by the reset line.
class ResetAsked final : public RequestWait::Outcome
{
public:
    explicit ResetAsked(bool lineRefused) : refused(lineRefused) {}
    const bool refused;
};

}  // namespace

// Returns false only when the reset line is known to have refused the pulse. Without a current
// RequestWait the reset is raised at once on the calling thread. With one, it is queued for
// stateHandler, and a later call that finds an outcome under the same key answers from it instead
// of asking for a second reset.
bool Board::askForReset()
{
    RequestWait* waits = RequestWait::current();
    if (waits == nullptr) {
        return !raiseReset();
    }
    // The board's name is part of the key, so that one request resetting two boards keeps two
    // outcomes.
    std::string key = "reset " + name_;
    if (const RequestWait::Outcome* outcome = waits->replay(key)) {
        return !static_cast<const ResetAsked*>(outcome)->refused;
    }
    // The callback supplies the outcome for a wait that runs out at its deadline: not refused. A
    // reset that was not raised in time is therefore answered as taken.
    std::shared_ptr<RequestWait::Step> step =
        waits->wait(std::move(key), RequestWait::Clock::now() + kAskedEventWait,
                    [] { return std::make_shared<const ResetAsked>(false); });
    std::lock_guard<std::mutex> guard(askedMutex_);
    askedResets_.push_back(std::move(step));
    // True here says only that the reset is queued; whether the line took it is known once the
    // step is finished.
    return true;
}

// Returns true when the line refused the pulse, the reverse of askForReset's answer. resetBoard
// writes pulseRefused_ while the event runs, so the flag is cleared before the event and read
// right after it.
bool Board::raiseReset()
{
    // The entry action of the reset state drives the line within the event;
    // an event the state does not take gives no pulse, and nothing to refuse.
    pulseRefused_.store(false);
    (void)event_CardReseted();  // a state that ignores it: answered as taken
    return pulseRefused_.load();
}

void Board::raiseAskedEvents()
{
    std::vector<std::shared_ptr<RequestWait::Step>> due;
    {
        // The queue is emptied under askedMutex_ and the reset raised after its release, so
        // askForReset can queue another meanwhile. That one waits for the next pass.
        std::lock_guard<std::mutex> guard(askedMutex_);
        due.swap(askedResets_);
    }
    // Several asked at once are one reset.
    const bool refused = !due.empty() && raiseReset();
    // Each waiting request gets the shared result: three queued steps make one pulse and three
    // finishes.
    for (const std::shared_ptr<RequestWait::Step>& step : due) {
        step->finish(std::make_shared<const ResetAsked>(refused));
    }
}

// Connection --------------------------------------------------------------------

bool Board::initConnection()
{
    std::lock_guard<Mutex> guard(linkMutex_);
    // A connection still watched would keep its stale registration.
    dropLinkLocked();
    // The stream opens non-blocking, inside the control network.
    return stream_->init() == 0;
}

bool Board::openConnection()
{
    std::lock_guard<Mutex> guard(linkMutex_);
    const int result = stream_->connect();
    // A non-blocking connect usually fails with EINPROGRESS, which means that the attempt is under
    // way. checkConnectionOpened finds out later how it ended.
    if (result >= 0 || errno == EINPROGRESS) {
        return true;
    }
    // Saved first, because the calls that build and write the log line may change errno.
    const int error = errno;
    log_->log(Log::Notice, kBoardTag, 0, "[%s] [%s] Connect return code: %d [%s]\n ", name_.c_str(),
              getIpAddress().c_str(), result, std::strerror(error));
    closeStreamLocked();
    return false;
}

bool Board::checkConnectionOpened()
{
    // Not under linkMutex_ while waiting: the wait is bounded, and only
    // this thread opens the link.
    const bool writable = stream_->waitWritable(kConnectWaitMs);
    std::lock_guard<Mutex> guard(linkMutex_);
    if (!writable) {
        closeStreamLocked();
        return false;
    }
    // A writable socket is not yet a connected one: a refused connect makes it writable too. The
    // pending socket error tells the two apart, 0 meaning connected.
    int socketError = 0;
    if (stream_->getPendingError(&socketError) != 0) {
        log_->log(Log::Notice, kBoardTag, 0, "[%s] [%s] Error getting socket error code: %s\n ",
                  name_.c_str(), getIpAddress().c_str(), std::strerror(errno));
        closeStreamLocked();
        return false;
    }
    if (socketError == 0) {
        log_->log(Log::Notice, kBoardTag, 0, "Connection opened to [%s] [%s]", name_.c_str(),
                  getIpAddress().c_str());
        // The stream is left open but the board is not in the communication queue yet;
        // handleBoardConnected puts it there.
        return true;
    }
    log_->log(Log::Notice, kBoardTag, 0, "Connection failed to [%s] [%s] [%d]", name_.c_str(),
              getIpAddress().c_str(), socketError);
    closeStreamLocked();
    return false;
}

void Board::handleBoardConnected()
{
    // Callbacks still waiting belong to the last connection: a reused
    // signature must not run them with this one's answers.
    dropStaleCallbackCommands();
    std::lock_guard<Mutex> guard(linkMutex_);
    // Being in the queue is what isLinkUp and handleBoardDisconnected take as the sign of a live
    // link, so a stream that has merely connected does not count yet.
    manager_->addBoardToCommunicationQueue(this);
}

bool Board::isLinkUp()
{
    // Held over both tests, so that dropLinkLocked cannot take the board out of the queue between
    // them.
    std::lock_guard<Mutex> guard(linkMutex_);
    return manager_ != nullptr && manager_->isBoardInCommunicationQueue(this) &&
           !stream_->isHungUp();
}

void Board::handleBoardDisconnected()
{
    {
        std::lock_guard<Mutex> guard(linkMutex_);
        // A reset, a hold or an update that took the link down first has
        // told the machine already; a later connection is not this one.
        if (!manager_->isBoardInCommunicationQueue(this)) {
            return;
        }
        // The queue test and the drop happen under one lock, so when two threads report the same
        // loss only the first goes on to send an event.
        dropLinkLocked();
    }
    // linkMutex_ is released by now. The events below can enter a state whose action takes it
    // again, as resetBoard does.
    boardNode_->clearProperties();
    handlePortStatusNodesOnDisconnectOrRemove();
    // The presence line tells a lost link from a pulled board. While a reset or a hold keeps the
    // line low, the answer is the last level read before that.
    if (isBoardPresent()) {
        event_ConnectionClosed();
    } else {
        event_CardRemoved();
    }
}

// The caller holds linkMutex_. The board leaves the queue before its stream closes, so that the
// queue is not left watching a closed stream. Calling it again is harmless to the queue, since a
// board that is not in it is not removed.
void Board::dropLinkLocked()
{
    if (manager_ != nullptr && manager_->isBoardInCommunicationQueue(this)) {
        manager_->removeBoardFromCommunicationQueue(this);
    }
    closeStreamLocked();
}

// The caller holds linkMutex_. Closing the stream alone is enough while a connection is being
// opened, because the board joins the queue only after that has succeeded.
void Board::closeStreamLocked()
{
    stream_->close();
}

void Board::closeConnection()
{
    std::lock_guard<Mutex> guard(linkMutex_);
    dropLinkLocked();
}

bool Board::isConnectionOpen() const
{
    // Looks at the stream alone, without linkMutex_ and without the queue. It can be true while
    // isLinkUp is still false, between the connect and handleBoardConnected.
    return stream_->isValid() && !stream_->isClosed();
}

bool Board::testConnection()
{
    return testConnection(std::cout);
}

// Makes two synchronous reads and then one callback read. The result is true whatever the board
// answers: the printed text is the outcome, and a command without answer lines prints empty
// brackets.
bool Board::testConnection(std::ostream& out)
{
    for (const char* property : {"ProductName", "SerialNumber"}) {
        out << "Querying " << property << ":\n" << std::flush;
        NodePath root("/");
        const std::unique_ptr<BoardCommand> command(
            sendCommandSync(GET_PROPERTY, &root, String(property), String()));
        // An error line of the board is an answer too: printed as it came.
        const Bx3ResponseLines& lines = command->getResponse();
        out << "   [" << (lines.empty() ? "" : lines.front().data()) << "]\n" << std::flush;
    }
    out << "Querying PartNumber:\n" << std::flush;
    // The callback keeps this pointer and may run after the method has returned, so the stream
    // passed in must live until the answer has been printed.
    std::ostream* stream = &out;
    sendCallbackCommand(GET_PROPERTY, "/", String("PartNumber"), String(),
                        [stream](MountedDevice::BoardCommandBase* command) {
                            // One write, so that the lines stay together.
                            std::string text = "Async:\n";
                            for (const String& line : command->getResponse()) {
                                text += std::string(line.data()) + "\n";
                            }
                            *stream << text << std::flush;
                        });
    return true;
}

std::string Board::getIpAddress() const
{
    // Zeroed and one byte longer than the size passed on, so the text stays terminated even if
    // that whole size is filled.
    char text[kAddressTextLength + 2] = {};
    stream_->getRemoteAddress()->getAddressAsString(text, kAddressTextLength + 1);
    return text;
}

// Presence and reset ------------------------------------------------------------

bool Board::isLineHeldLocked() const
{
    // True while the line has to stay low, for a reset pulse or for a debug hold. The caller holds
    // pinMutex_.
    return pulseActive_ || isDebugHold();
}

bool Board::isBoardPresent()
{
    std::lock_guard<Mutex> guard(pinMutex_);
    if (isLineHeldLocked()) {
        // Reading would make the line an input and let the board go.
        return lastPresent_;
    }
    // A read that fails counts as not present, as a pin with no level does;
    // logged it would be a line each pass.
    bool level = false;
    pin_->configureInput().ignoreErrorCheck();
    pin_->getState(&level).ignoreErrorCheck();
    // Remembered for calls made while the line is held: a board seen present before its reset goes
    // on reading as present throughout the pulse.
    lastPresent_ = level;
    return level;
}

// Starts a reset and returns without waiting for its end. The link and what was read over it go
// first, then the line is pulled low; tick ends the pulse, isResetDone reports it and
// finishResetProcess cleans up.
void Board::resetBoard()
{
    {
        std::lock_guard<Mutex> guard(linkMutex_);
        dropLinkLocked();
    }
    boardNode_->clearProperties();
    handlePortStatusNodesOnDisconnectOrRemove();
    {
        std::lock_guard<Mutex> guard(pinMutex_);
        // Set under the same lock as the line, before it is driven. Otherwise a presence check
        // could come between, turn the line into an input and end the pulse.
        pulseActive_ = true;
        resetDone_ = false;
        resetTicks_ = 0;
        const ErrorCode driven = driveResetLine(false);
        logPinFailure(driven, "low for the reset");
        pulseRefused_.store(driven.hasError());
    }
    // Zero means registered. The flag lets abortResetProcess and the destructor unregister only a
    // timer that was taken. The timer is started even when the line refused the pulse, so that
    // isResetDone still becomes true and the reset can be finished.
    if (manager_->getTimerService()->registerTimer(this, kResetTickMs) == 0) {
        timerRegistered_ = true;
    }
}

void Board::tick()
{
    std::lock_guard<Mutex> guard(pinMutex_);
    ++resetTicks_;
    // Tested for equality, so the release happens at one tick of a reset; later ticks count on
    // without effect until finishResetProcess removes the timer.
    if (resetTicks_ == kResetTicks) {
        pulseActive_ = false;
        // A hold set meanwhile keeps the line low.
        if (!isDebugHold()) {
            // The line is driven high but remains an output; finishResetProcess turns it back into
            // an input.
            logPinFailure(pin_->setState(true), "high after the reset");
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
    // The timer is gone, so no tick can raise the counter again after it is cleared here. The line
    // becomes an input so that isBoardPresent can read it, unless a debug hold still needs it
    // driven low.
    std::lock_guard<Mutex> guard(pinMutex_);
    resetDone_ = false;
    resetTicks_ = 0;
    pulseActive_ = false;
    if (!isDebugHold()) {
        logPinFailure(pin_->configureInput(), "an input after the reset");
    }
}

void Board::abortResetProcess()
{
    // Without a registered timer there is nothing to abort. A pulse that is cut short ends with
    // the line becoming an input, without being driven high first.
    if (timerRegistered_.load()) {
        finishResetProcess();
    }
}

// False holds the board in reset, true lets it go. The method returns false only when the line
// refused the level, and the hold flag then keeps its value.
bool Board::debug_setReset(bool level)
{
    {
        std::lock_guard<Mutex> guard(pinMutex_);
        // A reset pulse in progress keeps the line low until it ends.
        if (!pulseActive_) {
            const ErrorCode driven = driveResetLine(level);
            logPinFailure(driven, level ? "high" : "low");
            // The line is as it was: so are the hold and the state.
            if (driven.hasError()) {
                return false;
            }
        }
        // During a pulse only this flag changes. tick and finishResetProcess look at it and leave
        // the line low if it is set, so a hold asked in mid-pulse takes over when the pulse ends.
        setDebugHold(!level);
    }
    if (!level) {
        // Sent after pinMutex_ is released, since state work such as a presence check takes that
        // lock. Only setting a hold raises an event; releasing it raises none here.
        event_EnterDebug();
    }
    return true;
}

ErrorCode Board::driveResetLine(bool level)
{
    // The line must be an output before a level can be driven. If that fails, the level is not
    // tried and the first error is returned.
    ErrorCode result = pin_->configureOutput(true);
    if (!result.hasError()) {
        result = pin_->setState(level);
    }
    return result;
}

void Board::logPinFailure(const ErrorCode& result, const char* wanted)
{
    if (result.hasError()) {
        log_->log(Log::Error, kBoardTag, result.getValue(),
                  "[%s] presence/reset line cannot be made %s", name_.c_str(), wanted);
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
    // Asked by address and network namespace, not over stream_, so this board's own link need not
    // be open.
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
    // The result is 0 for a ready board, 1 when its identity cannot be read, 2 when a firmware
    // update is due and 3 when the slot does not suit it. What an earlier pass built, the port
    // status nodes and the health copies, is taken down first, because the same board can be
    // initialised again after a reset or a lost link.
    for (const std::shared_ptr<BoardPortStatusNodeInterface>& node : getPortStatusNodes()) {
        node->deinit();
    }
    handleHealthNodeDeinit();
    // The board's own subscriptions are removed before the remaining ones are sent again, and are
    // then made anew, so that a repeated pass does not pile them up.
    unSubscribe(this);
    reSendSubscriptionAndUpdateSubcribers();
    subscribeToNecessaryNodes();
    handlePortStatusNodesOnInit();
    handleHealthNodeInit();
    // A board that cannot tell what it is would otherwise pass every check
    // with empty texts and count as ready.
    if (!getUidProperties()) {
        log_->log(Log::Error, kInitTag, 0, "Failed to read board identity [%s]", name_.c_str());
        return ErrorCode(1);
    }
    getValidityProperties();
    if (!checkCorrectSlot()) {
        return ErrorCode(3);
    }
    // Only 2 stops the initialisation. An unreadable version gives 1, which has been logged by
    // then, and the board goes on with the firmware it has.
    if (checkUpdateNeeded().getLastError() == 2) {
        return ErrorCode(2);
    }
    // EDIDs and stored settings are written only from here on, to a board that is identified, sits
    // in a fitting slot and is not about to be updated.
    handleEdidOnInit();
    reloadPortPropertiesOnBoardFromDatabase();
    propagatePortConfigurations();
    return ErrorCode(0);
}

void Board::subscribeToNecessaryNodes()
{
    // The kind of board decides which paths exist: port 3 of an IB board gives /MEDIA/VIDEO/I3 and
    // /MEDIA/AUDIO/S3, while an LS board has audio paths up to S16. Changes on them arrive in
    // onPropertyChange.
    if (boardType_ == BoardType::IB) {
        for (unsigned int i = 1; i <= kVideoPortsPerBoard; ++i) {
            subscribe(kVideoInputPath + std::to_string(i), this, true);
            subscribe(kAudioPortPath + std::to_string(i), this, true);
        }
    } else if (boardType_ == BoardType::OB) {
        // What the board changes on its own is forced back by the video
        // configurator.
        for (unsigned int i = 1; i <= kVideoPortsPerBoard; ++i) {
            subscribe(kVideoOutputPath + std::to_string(i), this, true);
        }
    } else if (boardType_ == BoardType::LS) {
        for (unsigned int i = 1; i <= kAudioPortsPerLsBoard; ++i) {
            subscribe(kAudioPortPath + std::to_string(i), this, true);
        }
    }
}

void Board::handleHealthNodeInit()
{
    // A mirror that fails to start is only warned about; init() goes on without it.
    if (!healthMirror_->init()) {
        log_->log(Log::Warning, kBoardTag, 0, "Failed to init health node [%s]",
                  MountedDevice::getName());
    }
}

void Board::handleHealthNodeDeinit()
{
    healthMirror_->deinit();
    // Only the copies go; the four symlinks are the mirror's own.
    healthMirror_->removeCopies();
}

// Reads one property and waits for the answer: the value is cut out of the answer line and then
// unescaped. When nothing is answered the result is false and the value is left empty, not with
// its former text.
bool Board::readValue(const char* node, const char* property, std::string* value)
{
    // A fresh buffer per read: an unanswered read never shows the text of
    // the read before it.
    String line;
    value->clear();
    if (!readProperty(node, property, &line)) {
        return false;
    }
    const String escapedValue = Bx3ProtocolParser::getPropertyValue(line.data());
    // As long as the escaped text plus its terminator, which is enough as long as unescaping does
    // not lengthen a text.
    std::vector<char> plainValue(escapedValue.size() + 1);
    BX3Escaper::unescapeString(escapedValue.data(), plainValue.data(), plainValue.size());
    *value = plainValue.data();
    return true;
}

bool Board::getUidProperties()
{
    std::string product;
    std::string serial;
    std::string part;
    // The first read that is not answered ends the chain. The texts after it stay empty and are
    // shown empty on the board node.
    const bool answered = readValue(kUidPath, "ProductName", &product) &&
                          readValue(kUidPath, "SerialNumber", &serial) &&
                          readValue(kUidPath, "PartNumber", &part);
    bool partChanged = false;
    {
        std::lock_guard<std::mutex> guard(identityMutex_);
        // Replaced even when the board did not answer, unlike the part number below.
        productName_ = product;
        // Kept through a board that did not answer, so that the same board
        // answering later counts as unchanged.
        if (answered) {
            partChanged = part != uidPartNumber_;
            uidPartNumber_ = part;
        }
    }
    boardNode_->setProductName(product.c_str());
    boardNode_->setSerialNumber(serial.c_str());
    boardNode_->setPartNumber(part.c_str());
    if (partChanged && (part == kAuxLsPartNumber || part == kDanteLsPartNumber)) {
        // Covers sixteen ports, first and last included: base 33 reports 33 to 48. It is sent
        // after identityMutex_ is released, and only when the part number has changed to one of
        // these two, so the same board coming back does not report again.
        manager_->hwConfigChanged(LAYER_AUDIO, audioBasePort_,
                                  static_cast<unsigned short>(audioBasePort_ + 15));
    }
    return answered;
}

// Each 0 or 1 gives one entry and semicolons are skipped, so "1;0;1" becomes true, false, true.
// Any other character ends the list but keeps what was read: "1;0;x;1" gives two entries.
void Board::parseValidityProperty(const String* text, std::vector<bool>* list)
{
    list->clear();
    for (const char* c = text->data(); *c != '\0'; ++c) {
        if (*c == '0' || *c == '1') {
            list->push_back(*c == '1');
        } else if (*c != ';') {
            break;
        }
    }
}

void Board::getValidityProperties()
{
    struct Row
    {
        const char* property;
        std::vector<bool>* list;
        PortType type;
        LayerType_t layer;
        unsigned short base;
        void (BoardNode::*show)(const char*);
    };
    // Each row joins a property of the board to the list it fills, the ports it speaks of and the
    // setter that shows its raw text on the board node.
    const Row rows[] = {
        {"VideoInput", &videoInputs_, PORT_INPUT, LAYER_VIDEO, videoBasePort_,
         &BoardNode::setVideoInput},
        {"VideoOutput", &videoOutputs_, PORT_OUTPUT, LAYER_VIDEO, videoBasePort_,
         &BoardNode::setVideoOutput},
        {"AudioInput", &audioInputs_, PORT_INPUT, LAYER_AUDIO, audioBasePort_,
         &BoardNode::setAudioInput},
        {"AudioOutput", &audioOutputs_, PORT_OUTPUT, LAYER_AUDIO, audioBasePort_,
         &BoardNode::setAudioOutput},
    };
    for (const Row& row : rows) {
        std::string value;
        // Unanswered, the list is empty: no port of the row counts as valid.
        if (!readValue(kValidityPath, row.property, &value)) {
            log_->log(Log::Warning, kInitTag, 0, "No answer to %s.%s from [%s]", kValidityPath,
                      row.property, name_.c_str());
        }
        const String text(value.c_str());
        std::vector<bool> list;
        parseValidityProperty(&text, &list);
        {
            // The text is parsed into a local list first and only the assignment is locked. The
            // manager is then called from the local copy, without validityMutex_ held.
            std::lock_guard<std::mutex> guard(validityMutex_);
            *row.list = list;
        }
        updateBoardTypeOfPorts(list, row.type, row.layer, row.base);
        (boardNode_.get()->*row.show)(value.c_str());
    }
}

void Board::updateBoardTypeOfPorts(const std::vector<bool>& list, PortType type, LayerType_t layer,
                                   unsigned short basePort)
{
    const std::string part = getUidProductPartNumber();
    // A board has at most kAudioPortsPerLsBoard ports of a kind; more
    // entries name no port of its own.
    const std::size_t count = std::min<std::size_t>(list.size(), kAudioPortsPerLsBoard);
    for (std::size_t i = 0; i < count; ++i) {
        // Entry i stands for port basePort + i. With base 5 and the list 1, 0, 1, ports 5 and 7
        // get the part number and port 6 is left as it was.
        if (list[i]) {
            manager_->setBoardTypeOfPort(type, static_cast<unsigned short>(basePort + i), layer,
                                         part.c_str());
        }
    }
}

bool Board::getPortValidity(LayerType_t layer, PortType type, unsigned short index) const
{
    // The index counts from 0 within the board. An unknown layer or port type leaves the pointer
    // null, and that, like an index past the end of the list, reads as not valid. A board that did
    // not answer thus has no valid port.
    const std::vector<bool>* list = nullptr;
    if (layer == LAYER_VIDEO) {
        list = type == PORT_INPUT ? &videoInputs_ : type == PORT_OUTPUT ? &videoOutputs_ : nullptr;
    } else if (layer == LAYER_AUDIO) {
        list = type == PORT_INPUT ? &audioInputs_ : type == PORT_OUTPUT ? &audioOutputs_ : nullptr;
    }
    std::lock_guard<std::mutex> guard(validityMutex_);
    return list != nullptr && index < list->size() && (*list)[index];
}

// Frame indexes count from 0 over all slots: 4 input, 4 output and 2 low-speed slots allow 0 to 9,
// and 10 is no slot. A product name shorter than two characters cannot be judged and counts as
// fitting.
Board::SlotFit Board::slotFit()
{
    const unsigned int inputs = manager_->getInputSlotsCount();
    const unsigned int outputs = manager_->getOutputSlotsCount();
    const unsigned int slots = inputs + outputs + manager_->getLowspeedSlotsCount();
    if (frameBoardIndex_ >= slots) {
        return SlotFit::NoSuchSlot;
    }
    const std::string product = getProductName();
    if (product.size() < 2 || BoardHelper::getFrameBoardType(frameBoardIndex_) ==
                                  BoardHelper::getBoardTypeByProductName(product)) {
        return SlotFit::Fits;
    }
    return SlotFit::WrongKind;
}

bool Board::isInCorrectSlot()
{
    return slotFit() == SlotFit::Fits;
}

bool Board::checkCorrectSlot()
{
    const SlotFit fit = slotFit();
    if (fit == SlotFit::Fits) {
        return true;
    }
    const std::string product = getProductName();
    if (fit == SlotFit::NoSuchSlot) {
        log_->log(Log::Error, kBoardTag, 0,
                  "Board inserted into non-existing slot (Slot %d) (Board: %s)", frameBoardIndex_,
                  product.c_str());
        return false;
    }
    const BoardType expected = BoardHelper::getFrameBoardType(frameBoardIndex_);
    if (expected == BoardType::IB) {
        log_->log(Log::Error, kBoardTag, 0,
                  "Board inserted into wrong slot (Input Slot %d) (Board: %s)",
                  frameBoardIndex_ + 1, product.c_str());
    } else if (expected == BoardType::OB) {
        // Output slots follow the input slots in the frame but are logged from 1: with 4 input
        // slots, frame index 5 is Output Slot 2. A slot expecting neither IB nor OB refuses the
        // board without a log line of its own.
        const int inputs = static_cast<int>(manager_->getInputSlotsCount());
        log_->log(Log::Error, kBoardTag, 0,
                  "Board inserted into wrong slot (Output Slot %d) (Board: %s)",
                  static_cast<int>(frameBoardIndex_) - inputs + 1, product.c_str());
    }
    return false;
}

// The result is 0 to go on, 1 when the version cannot be read and 2 when the board has to be
// updated first.
ErrorCode Board::checkUpdateNeeded()
{
    std::string text;
    if (!readValue(kPackagePath, "Version", &text)) {
        log_->log(Log::Error, kInitTag, 0, "Failed to read firmware version!");
        return ErrorCode(1);
    }
    const ZarnVersion version(text);
    boardNode_->setPackageVersion(version);
    const ZarnVersion supported = manager_->getSupportedPackageVersion();
    // Versions are compared for equality only, so a board with newer firmware is up for an update
    // as much as one with older. A nightly supported version asks for none.
    if (!manager_->getAutoUpdateBoards() || supported.isNightly() || version == supported) {
        return ErrorCode(0);
    }
    // A package that cannot be read would refuse the update at every pass
    // of Initializing: the board goes on with the firmware it runs.
    const bool readable = manager_->isUpdatePackageReadableFor(this);
    log_->log(readable ? Log::Notice : Log::Warning, kInitTag, 0,
              "Board has unsupported firmware, %s, Required firmware version is %s. %s",
              version.getVersionAsFormattedString().c_str(),
              supported.getVersionAsFormattedString().c_str(),
              readable ? "Queued to update."
                       : "The package cannot be read, the board keeps its firmware.");
    return ErrorCode(readable ? 2 : 0);
}

// EDIDs ---------------------------------------------------------------------------

template <typename Done>
void Board::readValueAsync(const std::string& path, const char* property, Done done)
{
    // The value goes to done, not back to the caller. It gets true and the text only if both the
    // link and the parser report BX3_OK, otherwise false and an empty text, so it need not look at
    // the command itself.
    sendCallbackCommand(GET_PROPERTY, path, String(property), String(),
                        [done](MountedDevice::BoardCommandBase* command) {
                            String value;
                            bool readOnly = false;
                            const bool answered =
                                command->getErrorCode() == BX3_OK &&
                                command->getParser()->processGetPropertyCommand(
                                    command->getResponse(), value, &readOnly) == BX3_OK;
                            done(answered, answered ? std::string(value.data()) : std::string());
                        });
}

void Board::handleEdidOnInit()
{
    // The two directions differ: an IB board is sent the emulated images from the EDID memory,
    // while an OB board is asked for the images of its sinks, which are then stored there.
    EdidHandlerInterface* handler = manager_->getEdidHandler();
    if (boardType_ == BoardType::IB) {
        auto ignore = [](MountedDevice::BoardCommandBase*) {};
        for (unsigned int i = 1; i <= kVideoPortsPerBoard; ++i) {
            const std::string path = kEmulatedEdidPath + std::to_string(i);
            const int port = BoardHelper::calculatePortId(path, this);
            // Stays empty when the EDID memory has no image for the port.
            char image[EdidHandlerInterface::kImageTextSize] = {};
            // Port ids count from 1 and the EDID memory from 0, so port 5 reads image 4. An id of
            // 0 or less would wrap in the unsigned conversion and is kept out here.
            if (handler != nullptr && port > 0) {
                handler->getEmulatedEdid(static_cast<unsigned int>(port - 1), image);
            }
            // A full text of 766 digits splits into 512 of data, 2 skipped and 252 of section. The
            // size test below matters because substr throws when its start lies past the end; a
            // text of 512 digits gives an empty section instead.
            const std::string text(image);
            const std::string data = text.substr(0, kEdidTextDigits);
            const std::string displayId =
                text.size() > kDisplayIdTextStart
                    ? text.substr(kDisplayIdTextStart, kDisplayIdTextDigits)
                    : std::string();
            // Written even when the image is empty, so the board does not keep the data of an
            // earlier one. The answers are not looked at.
            sendCallbackCommand(SET_PROPERTY, path, String("Data"), String(data.c_str()), ignore);
            sendCallbackCommand(CALL_METHOD, path, String("setDisplayId"),
                                String(displayId.c_str()), ignore);
        }
    } else if (boardType_ == BoardType::OB) {
        for (unsigned int i = 1; i <= kVideoPortsPerBoard; ++i) {
            handleDynamicEdidDuringInit((kDynamicEdidPath + std::to_string(i)).c_str());
        }
        for (unsigned int i = 1; i <= kVideoPortsPerBoard; ++i) {
            subscribe(kVideoOutputPath + std::to_string(i), this, false);
        }
    }
}

void Board::handleDynamicEdidDuringInit(const char* path)
{
    const std::string node = path;
    // Subscribed before the first read, so that a change made during the reads still arrives
    // through onPropertyChange.
    subscribe(node, this, false);
    // DisplayId is asked for inside the callback of Data, so the image is stored once, with both
    // halves. If Data is not answered the chain still goes on, with an empty text for it.
    readValueAsync(node, "Data", [this, node](bool, const std::string& data) {
        readValueAsync(node, "DisplayId", [this, node, data](bool read, const std::string& value) {
            // No DisplayID section when the board cannot tell one.
            storeDynamicEdid(node, data, read ? value : std::string(kDisplayIdTextDigits, '0'));
        });
    });
}

void Board::storeDynamicEdid(const std::string& path, const std::string& data,
                             const std::string& displayId)
{
    EdidHandlerInterface* handler = manager_->getEdidHandler();
    const unsigned short port = ownPort(LAYER_VIDEO, path, this);
    // Port 0 is ownPort's answer for a path outside this board. Stopping here also keeps the
    // subtraction below from wrapping.
    if (handler == nullptr || port == 0) {
        return;
    }
    handler->storeDynamicEdid(port - 1U, data.c_str(), displayId.c_str());
}

// Stored settings and port configurations -----------------------------------------

void Board::reloadPortPropertiesOnBoardFromDatabase()
{
    struct Range
    {
        unsigned int key;
        unsigned int count;
        LayerType_t layer;
        // How the log lines name the range.
        const char* name;
    };
    // Input rows are told from output rows by an extra bit: base 5 gives key 2053 on an IB board
    // and stays 5 on an OB board. The log line below prints only the low eight bits, 5 in both
    // cases.
    const unsigned int videoKey =
        videoBasePort_ | (boardType_ == BoardType::IB ? kInputPortKey : 0U);
    const Range lowSpeed[] = {
        {audioBasePort_ | kInputPortKey, kAudioPortsPerLsBoard, LAYER_AUDIO, "LS input AUDIO"},
        {audioBasePort_, kAudioPortsPerLsBoard, LAYER_AUDIO, "LS output AUDIO"},
    };
    // Both layers of a high-speed board are looked up under the video key; only the layer tells
    // the rows apart.
    const Range highSpeed[] = {
        {videoKey, kVideoPortsPerBoard, LAYER_VIDEO, "HS VIDEO"},
        {videoKey, kVideoPortsPerBoard, LAYER_AUDIO, "HS AUDIO"},
    };
    const Range* ranges = boardType_ == BoardType::LS ? lowSpeed : highSpeed;
    // The rows were stored under the part number of the board they were made on.
    const std::string part = getUidProductPartNumber();
    for (std::size_t i = 0; i < 2; ++i) {
        const Range& range = ranges[i];
        log_->log(Log::Debug, "DB", 0,
                  "Load settings from database on %s layer board: %s base port: %d count:%d",
                  range.name, name_.c_str(), static_cast<int>(range.key & 0xFFU),
                  static_cast<int>(range.count));
        // A negative result is logged and does not keep the other range from being tried.
        if (IoSettingsDatabaseModel::getInstance()->reloadValuesForRange(
                range.key, range.count, part.c_str(), static_cast<uint8_t>(range.layer), this) <
            0) {
            log_->log(Log::Error, "DB", 0, "Failed to load settings from database on %s layer",
                      range.name);
        }
    }
}

void Board::reloadProperty(const char* node, const char* property, const char* value)
{
    String answer;
    bool taken = writeProperty(node, property, value, &answer);
    // A board that refuses the setting keeps what it had, as much as one
    // that never got it.
    if (taken && answer.size() > 1 && answer.data()[1] == 'E') {
        // An error answer has E as its second character. The size test before it leaves out
        // answers too short to have one.
        taken = false;
    }
    if (!taken) {
        log_->log(Log::Error, kBoardTag, 0, "Failed to reload property [%s][%s] on board [%s] (%s)",
                  node, property, name_.c_str(), answer.data());
    }
}

void Board::propagatePortConfigurations()
{
    // Either configurator may be null, and the loop condition then skips its ports. Only OB and LS
    // boards have destinations to bring up to date: four video and four audio ports on an OB
    // board, sixteen audio ports on an LS board.
    BoardPortConfigInterface* video = BoardPortConfigInterface::ofLayer(LAYER_VIDEO);
    BoardPortConfigInterface* audio = BoardPortConfigInterface::ofLayer(LAYER_AUDIO);
    if (boardType_ == BoardType::OB) {
        for (unsigned int i = 0; i < kVideoPortsPerBoard && video != nullptr; ++i) {
            video->updateDestinationPortConfigDuringBoardInit(
                PORT_OUTPUT, static_cast<unsigned short>(videoBasePort_ + i));
        }
        for (unsigned int i = 0; i < kVideoPortsPerBoard && audio != nullptr; ++i) {
            audio->updateDestinationPortConfig(PORT_OUTPUT,
                                               static_cast<unsigned short>(audioBasePort_ + i));
        }
    } else if (boardType_ == BoardType::LS) {
        for (unsigned int i = 0; i < kAudioPortsPerLsBoard && audio != nullptr; ++i) {
            audio->updateDestinationPortConfig(PORT_OUTPUT,
                                               static_cast<unsigned short>(audioBasePort_ + i));
        }
    }
}

// Port status nodes ---------------------------------------------------------------

void Board::addPortStatusNode(BoardPortStatusNodeInterface* node)
{
    std::lock_guard<std::mutex> guard(portStatusMutex_);
    // False marks a pointer the board has no hold on. The caller must take the node out with
    // removePortStatusNode before destroying it.
    portStatusNodes_.push_back({node, {}, false});
}

void Board::addPortStatusNode(const std::weak_ptr<BoardPortStatusNodeInterface>& node)
{
    std::lock_guard<std::mutex> guard(portStatusMutex_);
    // Only a weak reference is kept, so the board does not prolong the node's life. The bare
    // pointer of such an entry serves removePortStatusNode for comparing and is not used to reach
    // the node.
    portStatusNodes_.push_back({node.lock().get(), node, true});
}

void Board::removePortStatusNode(const BoardPortStatusNodeInterface* node)
{
    std::lock_guard<std::mutex> guard(portStatusMutex_);
    for (auto entry = portStatusNodes_.begin(); entry != portStatusNodes_.end();) {
        // Shared entries whose node has died are swept out in the same pass, whichever node was
        // asked for.
        const bool gone = entry->node == node || (entry->shared && entry->owner.expired());
        entry = gone ? portStatusNodes_.erase(entry) : std::next(entry);
    }
}

std::vector<std::shared_ptr<BoardPortStatusNodeInterface>> Board::getPortStatusNodes() const
{
    // The caller gets a copy and calls the nodes without portStatusMutex_ held, so a node may add
    // or remove entries from within its call. Shared nodes are locked into the copy and live at
    // least as long as it does.
    std::lock_guard<std::mutex> guard(portStatusMutex_);
    std::vector<std::shared_ptr<BoardPortStatusNodeInterface>> nodes;
    for (const PortStatusEntry& entry : portStatusNodes_) {
        // The shared_ptr made here has an empty owner beside the bare pointer: it counts nothing
        // and deletes nothing.
        if (!entry.shared) {
            // No owner: the caller of addPortStatusNode keeps it alive.
            nodes.emplace_back(std::shared_ptr<void>(), entry.node);
        } else if (std::shared_ptr<BoardPortStatusNodeInterface> held = entry.owner.lock()) {
            nodes.push_back(std::move(held));
        }
    }
    return nodes;
}

void Board::handlePortStatusNodesOnInit()
{
    for (const std::shared_ptr<BoardPortStatusNodeInterface>& node : getPortStatusNodes()) {
        node->handlePortActiveChange(true);
    }
}

void Board::handlePortStatusNodesOnDisconnectOrRemove()
{
    for (const std::shared_ptr<BoardPortStatusNodeInterface>& node : getPortStatusNodes()) {
        node->handlePortActiveChange(false);
    }
}

std::string Board::getProductName() const
{
    std::lock_guard<std::mutex> guard(identityMutex_);
    return productName_;
}

std::string Board::getUidProductPartNumber() const
{
    std::lock_guard<std::mutex> guard(identityMutex_);
    return uidPartNumber_;
}

void Board::switchOnXpLanes()
{
    // The flag makes the two switches a pair: lanes are switched on only after having been
    // switched off, and repeated calls do nothing. LS boards are left out of both.
    if (!lanesSwitchedOff_ || boardType_ == BoardType::LS) {
        return;
    }
    lanesSwitchedOff_ = false;
    switchXpLanes(true);
}

void Board::switchOffUnusedXpLanes()
{
    if (lanesSwitchedOff_ || boardType_ == BoardType::LS) {
        return;
    }
    lanesSwitchedOff_ = true;
    switchXpLanes(false);
}

void Board::switchXpLanes(bool on)
{
    M21148Crosspoint* crosspoint = manager_->getM21148Crosspoint();
    if (crosspoint == nullptr) {
        return;
    }
    // The slot's four ports: its main port numbers minus 1.
    const unsigned int first = 4u * (slotNumber_ - 1u);
    // Slot numbers count from 1, so slot 3 switches indexes 8 to 11. An IB board uses the
    // crosspoint's inputs, the other kinds that get here its outputs.
    for (unsigned int index = first; index < first + 4u; ++index) {
        if (boardType_ == BoardType::IB && on) {
            crosspoint->switchOnInput(index);
        } else if (boardType_ == BoardType::IB) {
            crosspoint->switchOffInput(index);
        } else if (on) {
            crosspoint->switchOnOutput(index);
        } else {
            crosspoint->switchOffOutput(index);
        }
    }
}

// Sorts a reported change by its path. Sink EDIDs go to the EDID memory, video outputs to the
// video configurator, and video inputs and audio ports to the source configuration of their layer.
// Other paths are dropped.
void Board::onPropertyChange(const std::string& path, const std::string& property,
                             const std::string& value, MountedDevice* device)
{
    // Data and DisplayId of a sink EDID change apart: each change stores the
    // image with the other half as the board holds it now.
    if (path.compare(0, kDynamicEdidPath.size(), kDynamicEdidPath) == 0) {
        if (property == "Data") {
            // The changed half comes with the event and the other is fetched. If that read fails,
            // its half is stored empty here, whereas a failed DisplayId read during initialisation
            // is replaced by zeros.
            readValueAsync(path, "DisplayId", [this, path, value](bool, const std::string& read) {
                storeDynamicEdid(path, value, read);
            });
        } else if (property == "DisplayId") {
            readValueAsync(path, "Data", [this, path, value](bool, const std::string& read) {
                storeDynamicEdid(path, read, value);
            });
        }
        return;
    }
    if (path.find(kVideoOutputPath) != std::string::npos) {
        log_->log(Log::Debug, name_.c_str(), 0, "PropertyChange [%s][%s][%s][%s]", getId(),
                  path.c_str(), property.c_str(), value.c_str());
        const unsigned short port = ownPort(LAYER_VIDEO, path, device);
        BoardPortConfigInterface* video = BoardPortConfigInterface::ofLayer(LAYER_VIDEO);
        if (video != nullptr && port != 0) {
            // Every property of an output is passed on; the isConfigProperty filter below applies
            // only to video inputs and audio ports.
            video->handlePropertyChangeOnOutputPort(port, property, value);
        }
        return;
    }
    LayerType_t layer = LAYER_VIDEO;
    if (path.find(kVideoInputPath) != std::string::npos) {
        layer = LAYER_VIDEO;
    } else if (path.find(kAudioPortPath) != std::string::npos) {
        layer = LAYER_AUDIO;
    } else {
        return;
    }
    if (!BoardPortConfigInterface::isConfigProperty(layer, property)) {
        return;
    }
    // The port is worked out from the device that reported the change, then held against this
    // board's own range, so a path outside it changes no configuration.
    const unsigned short port = ownPort(layer, path, device);
    BoardPortConfigInterface* configurator = BoardPortConfigInterface::ofLayer(layer);
    if (configurator != nullptr && port != 0) {
        configurator->updateSourcePortConfig(PORT_INPUT, port, property, value);
    }
}

// Gives the port id when it lies in this board's range on the layer, otherwise 0. An LS board has
// sixteen audio ports, all other cases have four: with base 33 and four ports, 36 is kept and 37
// gives 0.
unsigned short Board::ownPort(LayerType_t layer, const std::string& path,
                              MountedDevice* device) const
{
    const int port = BoardHelper::calculatePortId(path, device);
    const int base = layer == LAYER_VIDEO ? videoBasePort_ : audioBasePort_;
    const int count = layer == LAYER_AUDIO && boardType_ == BoardType::LS
                          ? static_cast<int>(kAudioPortsPerLsBoard)
                          : static_cast<int>(kVideoPortsPerBoard);
    // A path a board should not have names no port of it.
    return port >= base && port < base + count ? static_cast<unsigned short>(port) : 0;
}

bool Board::areAllOpenCloseCommandsAllowed()
{
    // This is the state in which init() removes its subscriptions and makes them again.
    return getCurrentState() == State::Initializing;
}

void Board::getPartNumber(char* buffer, unsigned int length)
{
    // Comes from the board node, where an unanswered identity read leaves an empty text.
    // getUidProductPartNumber keeps the last answered number instead.
    boardNode_->getPartNumber(buffer, length);
}
