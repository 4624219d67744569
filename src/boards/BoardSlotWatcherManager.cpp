#include "boards/BoardSlotWatcherManager.h"

#include "boards/Board.h"
#include "boards/BoardHelper.h"
#include "boards/BoardManager.h"
#include "boards/VyrOutputBoard.h"

namespace bxr {

BoardSlotWatcherManager::BoardSlotWatcherManager(blueriver::AvxPortManager* portManager)
    : logger_("BoardSlotWatcherManager"), portManager_(portManager)
{}

BoardSlotWatcherManager::~BoardSlotWatcherManager() = default;

void BoardSlotWatcherManager::createBoardSlotWatchers()
{
    logger_.debug("Creating board slot watchers");
    const BoardManager* boards = BoardManager::getInstance();
    const unsigned int outputs = boards->getOutputSlotsCount();
    for (unsigned int slot = 1; slot <= outputs; ++slot) {
        // Output slot n carries video output 4n.
        const uint8_t index = BoardHelper::calculateFrameBoardIndex(
            LAYER_VIDEO, PORT_OUTPUT, static_cast<unsigned short>(4 * slot));
        Board* board = boards->getBoard(index);
        if (board == nullptr) {
            logger_.error("OB%u board not found", slot);
            continue;
        }
        logger_.debug("Creating board slot watcher for %s", board->getId());
        watchers_.push_back(std::make_unique<BoardSlotWatcher>(board, portManager_));
    }
}

// One slot ------------------------------------------------------------------------

BoardSlotWatcherManager::BoardSlotWatcher::BoardSlotWatcher(Board* board,
                                                            blueriver::AvxPortManager* portManager)
    : board_(board),
      name_(std::string("BoardSlotWatcher_") + board->getId()),
      logger_(name_.c_str()),
      portManager_(portManager)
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

void BoardSlotWatcherManager::BoardSlotWatcher::onStateChanged(
    const BoardStateMachine::State& state)
{
    logger_.notice("Board state changed [%d]", static_cast<int>(static_cast<unsigned char>(state)));
    if (state != BoardStateMachine::State::Operational) {
        extenderBoard_.reset();
        return;
    }
    // The observable fires only on a change: Operational never comes twice
    // in a row, so at most one object exists.
    if (board_->getUidProductPartNumber() == kExtenderPartNumber) {
        extenderBoard_ = std::make_unique<VyrOutputBoard>(board_, portManager_);
    }
}

}  // namespace bxr
