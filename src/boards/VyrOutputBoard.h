#pragma once

#include "runtime/BxrLogger.h"

#include <atomic>

class Board;

namespace bxr {

namespace blueriver {
class AvxPortManager;
}

// Stand-in for the extender output board object of the AV-over-IP
// integration, which will subscribe to the board's nodes and map its output
// ports: until it comes, this one only counts how many were made and
// deleted (and logs it), so the slot watchers can be followed.
class VyrOutputBoard
{
public:
    VyrOutputBoard(Board* board, blueriver::AvxPortManager* portManager);
    virtual ~VyrOutputBoard();
    VyrOutputBoard(const VyrOutputBoard&) = delete;
    VyrOutputBoard& operator=(const VyrOutputBoard&) = delete;

    Board* getBoard() const { return board_; }
    blueriver::AvxPortManager* getPortManager() const { return portManager_; }

    // Over the whole process.
    static unsigned int getConstructionCount() { return constructions_.load(); }
    static unsigned int getDeletionCount() { return deletions_.load(); }

private:
    Board* board_;
    blueriver::AvxPortManager* portManager_;
    Log::Logger logger_;
    static std::atomic<unsigned int> constructions_;
    static std::atomic<unsigned int> deletions_;
};

}  // namespace bxr
