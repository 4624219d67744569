/*
 * Builds the boards from a descriptor table and drives them from one thread. init() must succeed
 * before the thread has boards to serve: it creates the update engine, the slot watchers and the
 * boards, in that order, since each later part refers to earlier ones. main() then enters the
 * control network, starts the link reader and calls each board's state handler in turn, followed
 * by the time sync. The remaining methods are look-ups over the same board list, a locked table of
 * port board types, and calls forwarded to the update engine or the link reader.
 */
#include "boards/BoardManager.h"

#include "app/SystemNode.h"
#include "app/ZarnNodeStructure.h"
#include "boards/Board.h"
#include "boards/BoardCommunication.h"
#include "boards/BoardSlotWatcherManager.h"
#include "boards/CrosspointReloadInterface.h"
#include "boards/StandInBoardServices.h"
#include "runtime/CpuLog.h"
#include "runtime/IpV4Address.h"
#include "runtime/Log.h"
#include "runtime/LogPool.h"
#include "runtime/MonotonicTimer.h"
#include "runtime/NetworkNamespace.h"
#include "runtime/SystemLog.h"
#include "runtime/TimerService.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kManagerTag = "BoardManager";

// The holder is a function-local static, so it is created on first use; destroyInstance() empties
// it, and the next getInstance() then builds a fresh manager. Pointers obtained before that are no
// longer valid.
std::unique_ptr<BoardManager>& storage()
{
    static std::unique_ptr<BoardManager> instance;
    return instance;
}

}  // namespace

BoardManager* BoardManager::getInstance()
{
    std::unique_ptr<BoardManager>& instance = storage();
    if (!instance) {
        instance = std::make_unique<BoardManager>();
    }
    return instance.get();
}

void BoardManager::destroyInstance()
{
    storage().reset();
}

BoardManager::BoardManager()
    : Thread("BoardManager"),
      log_(LogPool::getInstance()->getLog("BoardMan", SystemLog::kFacilityLocal0)),
      services_(&StandInBoardServices::getInstance())
{
    // Created here and not in init(), so the queue and status methods can use it without a null
    // test. Its thread starts only in main().
    communication_ = std::make_unique<BoardCommunication>();
}

BoardManager::~BoardManager()
{
    // This thread calls the boards and starts the link reader, so it ends before either is taken
    // down.
    if (isRunning()) {
        stop();
    }
    // main() stops the reader on its way out; this handles one that is still running. The reader
    // holds raw board pointers and must be still before the boards are cleared.
    if (communication_->isRunning()) {
        communication_->stop();
    }
    // The watchers, the views and the tasks all refer to the boards.
    slotWatchers_.reset();
    // The view manager was created on a reference to the update manager, so it goes first.
    updateViewManager_.reset();
    updateManager_.reset();
    boards_.clear();
}

void BoardManager::setServices(BoardServicesInterface* services)
{
    services_ = services != nullptr ? services : &StandInBoardServices::getInstance();
}

BoardServicesInterface& BoardManager::getServices() const
{
    return *services_;
}

void BoardManager::setClock(Timer* clock)
{
    // The time sync has a clock of its own, so both must be set for them to agree.
    clock_ = clock;
    timeSync_.setClock(clock);
}

TimerService* BoardManager::getTimerService() const
{
    return timerService_ != nullptr ? timerService_ : TimerService::getInstance();
}

bool BoardManager::isCurrentThread() const
{
    // The flag is tested first because thread_ means something only while main() runs; main()
    // stores the id before it raises the flag.
    return running_.load() && pthread_equal(thread_.load(), pthread_self()) != 0;
}

const char* BoardManager::getControlNamespace() const
{
    // Null means that no namespace was given to init(), which an empty string alone could not
    // express. The pointer refers to the manager's own string and must not be used after the
    // manager is gone.
    return hasControlNamespace_ ? controlNamespace_.c_str() : nullptr;
}

// Set-up ------------------------------------------------------------------------

int BoardManager::init(std::shared_ptr<GpioBus> bus, std::shared_ptr<Gpio> serialBoot,
                       std::shared_ptr<Gpio> ethernetBoot, const BoardDescriptor* rows,
                       unsigned int count, bxr::blueriver::AvxPortManager* portManager,
                       const char* controlNamespace, bool emulation)
{
    // A second run would append the boards again and count their slots twice. A run that failed on
    // the namespace check has built nothing and leaves the flag down, so init() may be called
    // again.
    if (initialised_) {
        log_->log(Log::Error, kManagerTag, 0, "Board manager initialised twice");
        return -1;
    }
    // Stored before anything is created, as getControlNamespace() is used further down for the
    // update engine, the time sync and the boards.
    hasControlNamespace_ = controlNamespace != nullptr;
    controlNamespace_ = hasControlNamespace_ ? controlNamespace : "";
    // Checked on a thread of its own: the caller stays in its network, and a
    // board thread that could not get there would reach no board.
    if (hasControlNamespace_ && NetworkNamespace::runInside(controlNamespace, [] {}) != 0) {
        // Saved at once, since the logging calls that follow may change errno.
        const int error = errno;
        CpuLog::getLog()->log(Log::Fatal, "SW", static_cast<unsigned int>(error),
                              "BOOT: Cannot enter the control network namespace %s: %s",
                              controlNamespace, std::strerror(error));
        return -1;
    }
    // From here on the members must be used: the moved-from parameters are null.
    bus_ = std::move(bus);
    serialBoot_ = std::move(serialBoot);
    ethernetBoot_ = std::move(ethernetBoot);
    // The update engine reaches the boards at the table's own addresses.
    updateManager_ =
        services_->createUpdateManager(rows, static_cast<unsigned char>(count), bus_, serialBoot_,
                                       ethernetBoot_, kPackageFolder, getControlNamespace());
    updateViewManager_ = services_->createUpdateViewManager(*updateManager_);
    // Without a socket the boards miss their time; nothing else depends on it.
    if (timeSync_.init(getControlNamespace()) != 0) {
        log_->log(Log::Warning, kManagerTag, 0, "No time sync socket: the boards get no time");
    }
    portManager_ = portManager;
    // Needed before createBoards(), which ends by asking this object for its watchers. The
    // extender factory is handed over here, so it has to be set before init().
    slotWatchers_ = std::make_unique<bxr::BoardSlotWatcherManager>(portManager, extenderFactory_);
    createBoards(rows, count, emulation);
    initialised_ = true;
    return 0;
}

void BoardManager::releaseExtenderBoards()
{
    // There are no watchers before init(), and the call then does nothing.
    if (slotWatchers_) {
        slotWatchers_->releaseExtenderBoards();
    }
}

// Shifts only the last byte of the address. Null gives an empty string, and text that does not
// parse comes back unchanged.
std::string BoardManager::calculateEmulatedBoardIP(const char* ip)
{
    IpV4Address address;
    if (ip == nullptr || address.parse(ip) != 0) {
        return ip != nullptr ? ip : "";
    }
    const unsigned int host = address.getAddressInHostOrder();
    // The sum wraps within the byte, so the network part cannot change: a last byte of 250 with an
    // offset of 10 would give 260 & 0xFF = 4.
    const unsigned int last = (host + kEmulationOffset) & 0xFFu;
    address.setAddressInHostOrder((host & ~0xFFu) | last);
    return address.getAsString();
}

void BoardManager::createBoards(const BoardDescriptor* rows, unsigned int count, bool emulation)
{
    const std::shared_ptr<SystemNode> system = ZarnNodeStructure::getInstance()->getSystemNode();
    for (unsigned int i = 0; i < count; ++i) {
        // A copy, so that emulation can change the address while the constant table keeps its own.
        BoardDescriptor row = rows[i];
        // These count the slots in the table, whether or not a board is seated.
        if (row.type == BoardType::IB) {
            ++inputSlots_;
        } else if (row.type == BoardType::OB) {
            ++outputSlots_;
        } else {
            ++lowSpeedSlots_;
        }
        if (emulation) {
            // The row keeps a bare pointer to the stored text, so the string must outlive the
            // board and must not move when further addresses are appended.
            emulatedAddresses_.push_back(calculateEmulatedBoardIP(row.ip));
            row.ip = emulatedAddresses_.back().c_str();
        }
        // The board receives the bus as a raw pointer; bus_ holds the shared ownership behind it.
        boards_.push_back(std::make_unique<Board>(row, this, bus_.get(), serialBoot_, ethernetBoot_,
                                                  system, getControlNamespace()));
        updateViewManager_->addBoard(boards_.back().get(), boards_.back()->getBoardNode());
    }
    // Called after the loop, when all boards exist and the slot counts are final.
    slotWatchers_->createBoardSlotWatchers();
}

// The thread --------------------------------------------------------------------

void BoardManager::main()
{
    log_->log(Log::Notice, "THREAD", 0, "Thread [BoardMan] started");
    // The id is stored before the flag, so that isCurrentThread() never compares against an id not
    // yet set.
    thread_.store(pthread_self());
    running_.store(true);
    // For good: the link reader started from here inherits it.
    if (hasControlNamespace_ && NetworkNamespace::enter(controlNamespace_.c_str()) != 0) {
        log_->log(Log::Error, "THREAD", static_cast<unsigned int>(errno),
                  "Cannot enter the control network namespace %s", controlNamespace_.c_str());
    }
    // Without it no board answers; the boards' states show that.
    if (communication_->start() != 0) {
        log_->log(Log::Error, "THREAD", 0, "Cannot start the board communication");
    }
    // The boards are served one after another on this thread, so a slow state handler delays the
    // others. The pause is added to the time the handlers take, which makes the real period longer
    // than kLoopPeriodMs.
    while (isRunning()) {
        for (const std::unique_ptr<Board>& board : boards_) {
            board->stateHandler();
        }
        timeSync_.processTimeSync();
        ::usleep(kLoopPeriodMs * 1000);
    }
    // From here isCurrentThread() answers false, also while the reader is being stopped.
    running_.store(false);
    communication_->stop();
    log_->log(Log::Notice, "THREAD", 0, "Thread [BoardMan] stopped");
}

void BoardManager::event_PowerEnabled()
{
    // Each board of the table is told, seated or not; the event runs on the caller's thread.
    for (const std::unique_ptr<Board>& board : boards_) {
        board->event_PowerOn();
    }
}

// Look-ups --------------------------------------------------------------------------

Board* BoardManager::getBoard(unsigned char frameBoardIndex) const
{
    // Compares the index stored in the descriptor rather than the position in the list; an unknown
    // index gives null.
    for (const std::unique_ptr<Board>& board : boards_) {
        if (board->getFrameBoardIndex() == frameBoardIndex) {
            return board.get();
        }
    }
    return nullptr;
}

Board* BoardManager::getBoard(const IpV4Address& address) const
{
    for (const std::unique_ptr<Board>& board : boards_) {
        // Under emulation the board was built with the shifted address, so that one matches and
        // the table's own does not.
        if (board->getIpV4Address() == address) {
            return board.get();
        }
    }
    return nullptr;
}

std::multimap<BoardStateMachine::State, const Board*> BoardManager::getBoardsStateMap() const
{
    // A multimap, as several boards can share a state. The states are read one by one and may
    // change afterwards; the board pointers remain the manager's.
    std::multimap<BoardStateMachine::State, const Board*> states;
    for (const std::unique_ptr<Board>& board : boards_) {
        states.emplace(board->getCurrentState(), board.get());
    }
    return states;
}

unsigned int BoardManager::getNumberOfBoardsSeated() const
{
    unsigned int seated = 0;
    for (const std::unique_ptr<Board>& board : boards_) {
        seated += board->isBoardPresent() ? 1u : 0u;
    }
    return seated;
}

bool BoardManager::isBoardCommunicationGood() const
{
    // Tells only that the reader thread is running, not that a board answers.
    return communication_->isRunning();
}

// Port board types ------------------------------------------------------------------

unsigned int BoardManager::mapIndex(PortType type, LayerType_t layer)
{
    // Video input is 0, video output 1, audio input 2 and audio output 3. Any other layer would
    // land in the video maps, so both callers filter the layer first.
    return (layer == LAYER_AUDIO ? 2u : 0u) + (type == PORT_INPUT ? 0u : 1u);
}

void BoardManager::setBoardTypeOfPort(PortType type, unsigned short port, LayerType_t layer,
                                      const char* text)
{
    if ((layer != LAYER_VIDEO && layer != LAYER_AUDIO) || text == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(portTypesMutex_);
    // A later text for the same port replaces the earlier one.
    portTypes_[mapIndex(type, layer)][port] = text;
}

std::string BoardManager::getBoardTypeOfPort(PortType type, unsigned short port,
                                             LayerType_t layer) const
{
    if (layer != LAYER_VIDEO && layer != LAYER_AUDIO) {
        return "";
    }
    std::lock_guard<std::mutex> guard(portTypesMutex_);
    const std::map<unsigned short, std::string>& types = portTypes_[mapIndex(type, layer)];
    auto found = types.find(port);
    // The returned string is a copy made while the lock is still held, so a concurrent set cannot
    // disturb it. A port without an entry gives an empty string.
    return found != types.end() ? found->second : "";
}

void BoardManager::hwConfigChanged(LayerType_t layer, unsigned short firstPort,
                                   unsigned short lastPort)
{
    // Only audio has a crosspoint to reload here; changes on other layers end without a log line.
    if (layer != LAYER_AUDIO) {
        return;
    }
    log_->log(Log::Notice, kManagerTag, 0,
              "HW configuration has changed, reset audio XP for input ports [%d-%d]", firstPort,
              lastPort);
    // Read once into a local, so the null test and the call below see the same pointer even if
    // another thread changes it in between.
    CrosspointReloadInterface* reload = reload_.load();
    if (reload == nullptr) {
        log_->log(Log::Warning, kManagerTag, 0,
                  "No stored audio crosspoint to reload for input ports [%d-%d]", firstPort,
                  lastPort);
        return;
    }
    if (!reload->reload(LAYER_AUDIO, firstPort, lastPort)) {
        log_->log(Log::Warning, kManagerTag, 0,
                  "The audio crosspoint of input ports [%d-%d] was not fully restored", firstPort,
                  lastPort);
    }
}

// The update facade -------------------------------------------------------------------

ZarnVersion BoardManager::getSupportedPackageVersion() const
{
    // Before init() there is no engine, and a default-constructed version is returned.
    return updateManager_ ? updateManager_->getSupportedVersion() : ZarnVersion();
}

bool BoardManager::isUpdatePackageReadableFor(const Board* board) const
{
    // Without an engine the update is refused later, as before.
    return !updateManager_ || updateManager_->isPackageReadableFor(board);
}

bool BoardManager::isBoardUnderUpdate(const Board* board) const
{
    // Without an engine this is false, as are the four requests below; for those, false means that
    // the engine did not accept the request.
    return updateManager_ && updateManager_->isBoardUnderUpdate(board);
}

bool BoardManager::firmwareUpdateBoard(Board* board, bool force, bool forceFwu)
{
    return updateManager_ && updateManager_->addBoardToUpdate(board, force, forceFwu);
}

bool BoardManager::cancelFirmwareUpdateBoard(Board* board)
{
    return updateManager_ && updateManager_->removeBoardFromUpdate(board);
}

bool BoardManager::reviveBoardFromFwp2Mode(Board* board)
{
    return updateManager_ && updateManager_->addBoardToReviveFromFwp2(board);
}

bool BoardManager::reviveBoardFromDeadState(Board* board)
{
    return updateManager_ && updateManager_->addBoardToReviveFromDead(board);
}

void BoardManager::firmwareUpdateBoards(const std::vector<std::string>& boardNames)
{
    for (const std::string& name : boardNames) {
        for (const std::unique_ptr<Board>& board : boards_) {
            // Names are compared with the board id, such as "IB1". A name that matches no board is
            // passed over silently.
            if (name == board->getId()) {
                log_->log(Log::Notice, kManagerTag, 0,
                          "Attempting to update board [%s] via Ethernet", name.c_str());
                // Neither force option is set on this path. A refusal is logged, and the remaining
                // names are still tried.
                if (!firmwareUpdateBoard(board.get(), false, false)) {
                    log_->log(Log::Warning, kManagerTag, 0,
                              "The update of board [%s] was not queued", name.c_str());
                }
                break;
            }
        }
    }
}

// The link reader's queue -------------------------------------------------------------

void BoardManager::addBoardToCommunicationQueue(Board* board)
{
    // May be called from threads other than the manager's; the reader takes its own mutex, so no
    // lock is needed here.
    communication_->addBoard(board);
}

void BoardManager::removeBoardFromCommunicationQueue(Board* board)
{
    communication_->removeBoard(board);
}

bool BoardManager::isBoardInCommunicationQueue(const Board* board) const
{
    return communication_->isBoardInQueue(board);
}
