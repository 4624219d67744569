// The extender slot watchers: one per output slot, each keeping an extender
// object for its board while the board is Operational and reports the
// extender output board's part number.
#include "BoardFrame.h"
#include "boards/BoardSlotWatcherManager.h"
#include "boards/ExtenderBoardFactoryInterface.h"
#include "sim/BoardEmulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

using board_frame::BoardFrame;
using board_frame::eventually;
using Identity = sim::BoardEmulator::Identity;
using bxr::BoardSlotWatcherManager;
using bxr::ExtenderBoardFactoryInterface;

// The part number that earns a board an extender object here; the last test seats an output board
// with a different number and expects none.
constexpr const char* kExtender = "73418806";

// Counts the extender objects it makes and the ones deleted.
class CountingFactory : public ExtenderBoardFactoryInterface
{
public:
    // Its destructor raises the factory's counter through a reference, so the factory has to
    // outlive each object it hands out.
    class Counted : public ExtenderBoard
    {
    public:
        explicit Counted(std::atomic<unsigned>& deleted) : deleted_(deleted) {}
        ~Counted() override { ++deleted_; }

    private:
        std::atomic<unsigned>& deleted_;
    };

    std::unique_ptr<ExtenderBoard> createExtenderBoard(Board* board,
                                                       bxr::blueriver::AvxPortManager*) override
    {
        // Stored before made is raised, so a test that has seen the new count also finds the board
        // pointer of that call.
        lastBoard = board;
        ++made;
        return std::make_unique<Counted>(deleted);
    }

    // The object itself is the watcher's, gone at the board's next change.
    std::atomic<Board*> lastBoard{nullptr};
    // Atomic so that a test body can poll the counts while the started frame creates and deletes
    // objects.
    std::atomic<unsigned> made{0};
    std::atomic<unsigned> deleted{0};
};

// Keeps the order of getWatchers(), so comparing the result checks order and number as well as
// names.
std::vector<std::string> watcherNames(const BoardManager& manager)
{
    std::vector<std::string> names;
    for (const auto& watcher : manager.getSlotWatcherManager()->getWatchers()) {
        names.push_back(watcher->getName());
    }
    return names;
}

// Matches by board pointer and returns null when no watcher has that board. The tests dereference
// the result directly, so they may ask only for slots that have a watcher.
const BoardSlotWatcherManager::BoardSlotWatcher* watcherOf(const BoardManager& manager,
                                                           const Board* board)
{
    for (const auto& watcher : manager.getSlotWatcherManager()->getWatchers()) {
        if (watcher->getBoard() == board) {
            return watcher.get();
        }
    }
    return nullptr;
}

TEST(BoardSlotWatcherSetUpTest, EveryOutputSlotGetsOneWatcher)
{
    {
        // The inner scope destroys this frame before the second one is built with other options.
        BoardFrame frame;
        ASSERT_EQ(frame.init(), 0);
        EXPECT_EQ(watcherNames(*frame.manager),
                  (std::vector<std::string>{"BoardSlotWatcher_OB1", "BoardSlotWatcher_OB2",
                                            "BoardSlotWatcher_OB3", "BoardSlotWatcher_OB4",
                                            "BoardSlotWatcher_OB5", "BoardSlotWatcher_OB6"}));
        for (const char* slot : {"OB1", "OB6"}) {
            EXPECT_TRUE(frame.log.waitFor(std::string("Creating board slot watcher for ") + slot))
                << slot;
        }
    }
    BoardFrame::Options fourSlots;
    fourSlots.rows = sableFinBoards;
    fourSlots.count = kSableFinBoardCount;
    fourSlots.emulation = false;
    BoardFrame frame(fourSlots);
    ASSERT_EQ(frame.init(), 0);
    // The watchers follow the board table: six output slots above give six, this table gives just
    // one.
    EXPECT_EQ(watcherNames(*frame.manager), (std::vector<std::string>{"BoardSlotWatcher_OB1"}));
}

class BoardSlotWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame_.control.isReady());
        // Installed before init() and before a test calls start(), so the counts cover every
        // object made. A failed ASSERT in SetUp keeps the test body from running.
        frame_.manager->setExtenderBoardFactory(&factory_);
        ASSERT_EQ(frame_.init(), 0);
    }
    // Counts from the start of the current test, because the fixture and its factory are built
    // anew for each one.
    unsigned int madeSince() const { return factory_.made.load(); }
    unsigned int deletedSince() const { return factory_.deleted.load(); }
    const BoardSlotWatcherManager::BoardSlotWatcher* watcher(const char* slot)
    {
        return watcherOf(*frame_.manager, frame_.board(slot));
    }

    // Outlives the frame, whose watchers delete what it made.
    CountingFactory factory_;
    BoardFrame frame_;
};

TEST_F(BoardSlotWatcherTest, AnOperationalExtenderBoardHasOneExtenderObjectUntilItsStateChanges)
{
    ASSERT_EQ(frame_.seat("OB2", "OB", Identity{"ZARN-VYR-4OB", "", kExtender, ""}), "");
    frame_.start();
    ASSERT_TRUE(frame_.waitForStatus("OB2", "Operational")) << frame_.status("OB2");
    // Waited for separately, since the status may read Operational before the watcher has made its
    // object.
    ASSERT_TRUE(eventually([&] { return watcher("OB2")->getExtenderBoard() != nullptr; }));
    EXPECT_EQ(madeSince(), 1u);
    EXPECT_EQ(deletedSince(), 0u);
    EXPECT_EQ(factory_.lastBoard.load(), frame_.board("OB2"));
    EXPECT_TRUE(frame_.log.waitFor("BoardSlotWatcher_OB2;0x00000000;Board state changed [6]"));

    // Connection lost: the next state ends the object; back in Operational
    // the board gets a new one.
    frame_.emulator("OB2")->closeConnections();
    // Waiting for the deletion first keeps the next wait from being satisfied by the old
    // Operational status. The counts then go from 1 made and 1 deleted to 2 made and 1 deleted.
    ASSERT_TRUE(eventually([&] { return deletedSince() == 1u; }));
    ASSERT_TRUE(frame_.waitForStatus("OB2", "Operational")) << frame_.status("OB2");
    ASSERT_TRUE(eventually([&] { return madeSince() == 2u; }));
    EXPECT_EQ(deletedSince(), 1u);

    ASSERT_EQ(frame_.unseat("OB2"), "");
    ASSERT_TRUE(frame_.waitForStatus("OB2", "Not present"));
    // Removal deletes the second object without a replacement, so both counts end at 2.
    EXPECT_TRUE(eventually([&] { return deletedSince() == 2u; }));
    EXPECT_EQ(watcher("OB2")->getExtenderBoard(), nullptr);
    EXPECT_EQ(madeSince(), 2u);
}

TEST_F(BoardSlotWatcherTest, AnotherOutputBoardGetsNoExtenderObject)
{
    ASSERT_EQ(frame_.seat("OB1", "OB", Identity{"ZARN-4OB", "", "73405502", ""}), "");
    frame_.start();
    ASSERT_TRUE(frame_.waitForStatus("OB1", "Operational")) << frame_.status("OB1");
    // State 6 is Operational. Waiting for this line shows that the watcher has seen the change;
    // without it the checks for no object could pass merely by coming too early.
    EXPECT_TRUE(frame_.log.waitFor("BoardSlotWatcher_OB1;0x00000000;Board state changed [6]"));
    EXPECT_EQ(watcher("OB1")->getExtenderBoard(), nullptr);
    EXPECT_EQ(madeSince(), 0u);
}

}  // namespace
