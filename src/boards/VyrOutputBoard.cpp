/*
 * Counts the extender output boards made and deleted over the whole process, in two counters
 * shared by all instances, and logs both totals each time.
 */
#include "boards/VyrOutputBoard.h"

#include "boards/Board.h"

namespace bxr {

std::atomic<unsigned int> VyrOutputBoard::constructions_{0};
std::atomic<unsigned int> VyrOutputBoard::deletions_{0};

VyrOutputBoard::VyrOutputBoard(Board* board, blueriver::AvxPortManager* portManager)
    : board_(board), portManager_(portManager), logger_("VyrOutputBoard")
{
    // The incremented value is kept, so the log shows this object's own number even when others
    // are made meanwhile.
    const unsigned int made = ++constructions_;
    logger_.debug("Extender output board created for %s (%u made, %u deleted)", board_->getId(),
                  made, deletions_.load());
}

VyrOutputBoard::~VyrOutputBoard()
{
    const unsigned int deleted = ++deletions_;
    logger_.debug("Extender output board deleted for %s (%u made, %u deleted)", board_->getId(),
                  constructions_.load(), deleted);
}

}  // namespace bxr
