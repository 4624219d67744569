/*
 * Gives each output board that is found a watcher, which holds an extender object while the board
 * is operational and has the extender part number. The watchers look their boards up through the
 * board manager, so the boards must exist before createBoardSlotWatchers runs. From then on the
 * board's state changes drive each watcher, and its getter, release and destructor take the state
 * object's lock before they touch the extender object.
 */
#include "boards/BoardSlotWatcherManager.h"

#include "boards/Board.h"
#include "boards/BoardHelper.h"
#include "boards/BoardManager.h"

namespace bxr {

BoardSlotWatcherManager::BoardSlotWatcherManager(blueriver::AvxPortManager* portManager,
                                                 ExtenderBoardFactoryInterface* factory)
    : logger_("BoardSlotWatcherManager"), portManager_(portManager), factory_(factory)
{}

BoardSlotWatcherManager::~BoardSlotWatcherManager() = default;

void BoardSlotWatcherManager::createBoardSlotWatchers()
{
    logger_.debug("Creating board slot watchers");
    const BoardManager* boards = BoardManager::getInstance();
    const unsigned int outputs = boards->getOutputSlotsCount();
    // Slots count from 1, so slot 2 is looked up through video output 8.
    for (unsigned int slot = 1; slot <= outputs; ++slot) {
        // Output slot n carries video output 4n.
        const uint8_t index = BoardHelper::calculateFrameBoardIndex(
            LAYER_VIDEO, PORT_OUTPUT, static_cast<unsigned short>(4 * slot));
        Board* board = boards->getBoard(index);
        // A missing board costs only its own watcher, so a position in watchers_ need not match
        // the slot number.
        if (board == nullptr) {
            logger_.error("OB%u board not found", slot);
            continue;
        }
        logger_.debug("Creating board slot watcher for %s", board->getId());
        watchers_.push_back(std::make_unique<BoardSlotWatcher>(board, portManager_, factory_));
    }
}

// One slot ------------------------------------------------------------------------

void BoardSlotWatcherManager::releaseExtenderBoards()
{
    // The watchers stay subscribed: a board that enters Operational again later can get a new
    // object.
    for (const std::unique_ptr<BoardSlotWatcher>& watcher : watchers_) {
        watcher->releaseExtenderBoard();
    }
}

BoardSlotWatcherManager::BoardSlotWatcher::BoardSlotWatcher(Board* board,
                                                            blueriver::AvxPortManager* portManager,
                                                            ExtenderBoardFactoryInterface* factory)
    : board_(board),
      name_(std::string("BoardSlotWatcher_") + board->getId()),
      logger_(name_.c_str()),
      portManager_(portManager),
      factory_(factory)
{
    board_->getBoardState().addDelegate<BoardSlotWatcher, &BoardSlotWatcher::onStateChanged>(this);
}

BoardSlotWatcherManager::BoardSlotWatcher::~BoardSlotWatcher()
{
    // Under the delegate's lock, so no change is half reported as we go.
    std::lock_guard<RecursiveMutex> guard(board_->getBoardState());
    board_->getBoardState().removeDelegate<BoardSlotWatcher, &BoardSlotWatcher::onStateChanged>(
        this);
    extenderBoard_.reset();
}

ExtenderBoardFactoryInterface::ExtenderBoard*
BoardSlotWatcherManager::BoardSlotWatcher::getExtenderBoard() const
{
    // The lock covers only this read. The pointer is valid until the next state change or release
    // drops the object.
    std::lock_guard<RecursiveMutex> guard(board_->getBoardState());
    return extenderBoard_.get();
}

void BoardSlotWatcherManager::BoardSlotWatcher::releaseExtenderBoard()
{
    std::lock_guard<RecursiveMutex> guard(board_->getBoardState());
    extenderBoard_.reset();
}

void BoardSlotWatcherManager::BoardSlotWatcher::onStateChanged(
    const BoardStateMachine::State& state)
{
    logger_.notice("Board state changed [%d]", static_cast<int>(static_cast<unsigned char>(state)));
    // Leaving Operational drops the object whatever the new state is. The part number is read
    // afresh on the next entry, so a different board in the slot is judged by its own number.
    if (state != BoardStateMachine::State::Operational) {
        extenderBoard_.reset();
        return;
    }
    // The observable fires only on a change: Operational never comes twice
    // in a row, so at most one object exists.
    if (factory_ != nullptr && board_->getUidProductPartNumber() == kExtenderPartNumber) {
        extenderBoard_ = factory_->createExtenderBoard(board_, portManager_);
    }
}

}  // namespace bxr
