/*
 * Answers board questions from the board manager, or from a source installed in its place. Callers
 * go through get(), which picks the source anew on every call, so an installation takes effect
 * from the next call on.
 */
#include "health/HealthBoardSource.h"

#include "boards/Board.h"
#include "boards/BoardManager.h"

#include <atomic>

const char* const HealthBoardSource::kBoardNames[kBoardCount] = {
    "IB1", "IB2", "IB3", "IB4", "IB5", "IB6", "OB1", "OB2",
    "OB3", "OB4", "OB5", "OB6", "LS1", "LS2", "LS3", "LS4"};

namespace {

class BoardManagerSource : public HealthBoardSource
{
public:
    bool isBoardCommunicationGood() override
    {
        return BoardManager::getInstance()->isBoardCommunicationGood();
    }
    int getBoardState(unsigned int frameIndex) override
    {
        Board* board =
            BoardManager::getInstance()->getBoard(static_cast<unsigned char>(frameIndex));
        return board != nullptr ? static_cast<int>(board->getCurrentState()) : kNoBoard;
    }
    bool findMisplacedBoard() override
    {
        BoardManager* manager = BoardManager::getInstance();
        // The counter is wider than a byte on purpose: a uint8_t would wrap from 255 to 0 and the
        // loop condition could never fail.
        for (unsigned int index = 0; index <= UINT8_MAX; ++index) {
            Board* board = manager->getBoard(static_cast<unsigned char>(index));
            if (board == nullptr) {
                return false;
            }
            if (board->isBoardPresent() && !board->isInCorrectSlot()) {
                return true;
            }
        }
        return false;
    }
};

BoardManagerSource boardManagerSource;
std::atomic<HealthBoardSource*> installed{nullptr};

}  // namespace

HealthBoardSource& HealthBoardSource::get()
{
    // Loaded once, so an install(nullptr) from another thread cannot slip in between the test and
    // the use.
    HealthBoardSource* source = installed.load();
    return source != nullptr ? *source : boardManagerSource;
}

void HealthBoardSource::install(HealthBoardSource* source)
{
    installed.store(source);
}
