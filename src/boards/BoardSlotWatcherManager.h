#pragma once

#include "boards/BoardStateMachine.h"
#include "boards/ExtenderBoardFactoryInterface.h"
#include "runtime/BxrLogger.h"

#include <memory>
#include <string>
#include <vector>

class Board;

namespace bxr {

namespace blueriver {
class AvxPortManager;
}

// One watcher on every output slot: while the slot's board is Operational
// and is an extender output board (by its part number), the watcher keeps
// the board's AV-over-IP extender object, and drops it on the board's next
// state change. The factory makes those objects.
class BoardSlotWatcherManager
{
public:
    // The part number of the extender output board.
    static constexpr const char* kExtenderPartNumber = "73418806";

    class BoardSlotWatcher
    {
    public:
        // Follows the board's observable state from here on.
        BoardSlotWatcher(Board* board, blueriver::AvxPortManager* portManager,
                         ExtenderBoardFactoryInterface* factory);
        ~BoardSlotWatcher();
        BoardSlotWatcher(const BoardSlotWatcher&) = delete;
        BoardSlotWatcher& operator=(const BoardSlotWatcher&) = delete;

        // On the thread of the transition, under the board's machine lock.
        void onStateChanged(const BoardStateMachine::State& state);

        const std::string& getName() const { return name_; }
        Board* getBoard() const { return board_; }
        // Read under the board's state lock; the object goes at the board's
        // next state change.
        ExtenderBoardFactoryInterface::ExtenderBoard* getExtenderBoard() const;
        // Drops the extender object now (the application's end), under the
        // board's machine lock.
        void releaseExtenderBoard();

    private:
        Board* board_;
        std::unique_ptr<ExtenderBoardFactoryInterface::ExtenderBoard> extenderBoard_;
        std::string name_;
        Log::Logger logger_;
        blueriver::AvxPortManager* portManager_;
        ExtenderBoardFactoryInterface* factory_;
    };

    // The port manager and the factory are handed on to every watcher;
    // both null on the 4-slot frame and in the production program.
    BoardSlotWatcherManager(blueriver::AvxPortManager* portManager,
                            ExtenderBoardFactoryInterface* factory);
    ~BoardSlotWatcherManager();
    BoardSlotWatcherManager(const BoardSlotWatcherManager&) = delete;
    BoardSlotWatcherManager& operator=(const BoardSlotWatcherManager&) = delete;

    // One watcher per output slot of the board manager's boards, once they
    // exist; on the main thread during the manager's init.
    void createBoardSlotWatchers();
    const std::vector<std::unique_ptr<BoardSlotWatcher>>& getWatchers() const { return watchers_; }
    void releaseExtenderBoards();

private:
    Log::Logger logger_;
    std::vector<std::unique_ptr<BoardSlotWatcher>> watchers_;
    blueriver::AvxPortManager* portManager_;
    ExtenderBoardFactoryInterface* factory_;
};

}  // namespace bxr
