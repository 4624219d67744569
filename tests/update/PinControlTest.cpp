// The reset pins of the slots and the two shared boot-mode lines: who gets
// a pin, who waits, and the pin sequences on a clock of the test's own.
#include "update/BootModeControlManager.h"
#include "update/ResetPinControlManager.h"

#include "SecondHolder.h"
#include "support/RecordingGpioBus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The pin changes of one test with the time of the test's clock.
struct PinRecord
{
    // Guards nowMs and lines together. It is not recursive, so code that holds it must not call
    // note.
    std::mutex mutex;
    // The test's clock. It moves forward only when the manager asks to wait, so a sequence of
    // seconds runs without any real delay.
    long nowMs = 0;
    std::vector<std::string> lines;

    void note(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(mutex);
        lines.push_back(std::to_string(nowMs) + " " + line);
    }
};

// A pin that drives nothing and writes each change into the shared record. Configuring an output
// and setting a level leave different words, "out high" and "high", so a test sees which call was
// made.
class TimedPin : public Gpio
{
public:
    // Neither argument is copied: the name must be a string that outlives the pin, here a literal,
    // and the record must outlive it too.
    TimedPin(const char* name, PinRecord& record) : name_(name), record_(record) {}

    ErrorCode configureInput() override { return note("in"); }
    ErrorCode configureOutput(bool level) override { return note(level ? "out high" : "out low"); }
    ErrorCode getDirection(Direction_t* direction) override
    {
        *direction = output;
        return ErrorCode(0);
    }
    ErrorCode getState(bool* level) override
    {
        *level = true;
        return ErrorCode(0);
    }
    ErrorCode getOutputState(bool* level) override { return getState(level); }
    ErrorCode set() override { return note("high"); }
    ErrorCode clear() override { return note("low"); }

private:
    // Reports success each time, so the sequences here run without a pin failing.
    ErrorCode note(const char* what)
    {
        record_.note(std::string(name_) + " " + what);
        return ErrorCode(0);
    }
    const char* name_;
    PinRecord& record_;
};

class BootModeControlTest : public ::testing::Test
{
protected:
    std::shared_ptr<BootModeControlManager::BootModeControl> acquire()
    {
        return manager_.acquireBootModeControl(reset_);
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> guard(record_.mutex);
        return record_.lines;
    }

    // Declared first, as the pins and the wait function below refer to it and so must be gone
    // before it is.
    PinRecord record_;
    std::shared_ptr<Gpio> reset_ = std::make_shared<TimedPin>("reset", record_);
    BootModeControlManager manager_{std::make_shared<TimedPin>("dfu", record_),
                                    std::make_shared<TimedPin>("ethernet", record_),
                                    [this](std::chrono::milliseconds wait) {
                                        std::lock_guard<std::mutex> guard(record_.mutex);
                                        record_.nowMs += wait.count();
                                    }};
};

TEST_F(BootModeControlTest, EachSequenceDrivesItsLinesInOrderAndTime)
{
    using Lines = std::vector<std::string>;
    const struct
    {
        const char* name;
        void (BootModeControlManager::BootModeControl::*operation)();
        Lines lines;
        // The total of the waits, which can go past the last pin change: enterDfuMode drops dfu at
        // 2000 and then waits another 1000, giving 3000.
        long durationMs;
    } cases[] = {
        {"setEthernetBootMode",
         &BootModeControlManager::BootModeControl::setEthernetBootMode,
         {"0 ethernet out high", "0 reset out low", "1000 reset high", "2000 ethernet low"},
         2000},
        {"enterDfuMode",
         &BootModeControlManager::BootModeControl::enterDfuMode,
         {"0 dfu out high", "0 reset out low", "1000 reset high", "2000 dfu low"},
         3000},
        {"leaveDfuMode",
         &BootModeControlManager::BootModeControl::leaveDfuMode,
         {"0 dfu out low", "0 reset low"},
         1000},
        {"startApplication",
         &BootModeControlManager::BootModeControl::startApplication,
         {"0 dfu low", "0 ethernet low", "0 reset out low", "1000 reset high"},
         2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before the control is acquired, so comparing the lines in full also shows that
        // acquiring moves no pin.
        record_.lines.clear();
        record_.nowMs = 0;
        auto control = acquire();
        ((*control).*c.operation)();
        EXPECT_EQ(lines(), c.lines);
        EXPECT_EQ(record_.nowMs, c.durationMs);
        record_.lines.clear();
        // This is the shared pointer's reset, not the reset pin. Letting go of the control sets
        // off the release, and the lines were cleared just before so that they hold the release
        // alone.
        control.reset();
        // The release: both boot lines low, reset untouched.
        const std::string at = std::to_string(c.durationMs) + " ";
        EXPECT_EQ(lines(), (Lines{at + "dfu low", at + "ethernet low"}));
    }
}

TEST_F(BootModeControlTest, ASecondHolderWaitsForTheFirstToLetGo)
{
    auto first = acquire();
    expectSecondHolderWaits(first, [this] { return acquire(); });
}

// Exposes the manager's book for the tests.
class OpenResetPinManager : public ResetPinControlManager
{
public:
    using ResetPinControlManager::getResetPinSemaphorePairInternal;
    using ResetPinControlManager::ResetPinControlManager;
};

class ResetPinControlManagerTest : public ::testing::Test
{
protected:
    std::shared_ptr<RecordingGpioBus> bus_ = std::make_shared<RecordingGpioBus>();
    OpenResetPinManager manager_{
        bus_, std::vector<BoardDescriptor>(zarnBoards, zarnBoards + kZarnBoardCount)};
};

TEST_F(ResetPinControlManagerTest, ABoardGetsTheExpanderPinOfItsSlotOnce)
{
    const IpV4Address ib2("172.16.16.1");
    Gpio* first;
    {
        // The inner block gives the pin back before the board is asked for again. A second request
        // while this one is held would wait, and on the same thread that wait would never end.
        auto pin = manager_.acquireResetPin(ib2);
        ASSERT_NE(pin, nullptr);
        // Kept to compare addresses; the pin is not reached through it after the block.
        first = pin.get();
        EXPECT_FALSE(pin->clear().hasError());
    }
    // One call in all, the clear: acquiring and releasing the pin do not touch the bus.
    EXPECT_EQ(bus_->calls, std::vector<std::string>{"setStatePin 10 0"});
    auto again = manager_.acquireResetPin(ib2);
    EXPECT_EQ(again.get(), first);
}

TEST_F(ResetPinControlManagerTest, AnAddressOutsideTheTableHasNoPinAndNoEntry)
{
    const IpV4Address stranger("172.16.99.1");
    EXPECT_EQ(manager_.acquireResetPin(stranger), nullptr);
    // Looks in the book directly, as the failed request must not have left an entry for the
    // address.
    EXPECT_FALSE(std::get<0>(manager_.getResetPinSemaphorePairInternal(stranger)));
}

TEST_F(ResetPinControlManagerTest, OnlyHoldersOfTheSameBoardWait)
{
    auto ib1 = manager_.acquireResetPin(IpV4Address("172.16.16.0"));
    // Another board's pin comes at once.
    EXPECT_NE(manager_.acquireResetPin(IpV4Address("172.16.8.0")), nullptr);
    expectSecondHolderWaits(
        ib1, [this] { return manager_.acquireResetPin(IpV4Address("172.16.16.0")); });
}

TEST(ResetPinControlManagerDeathTest, ANullBusStopsTheProgram)
{
    // The constructor runs in a child process, so its end does not end the test run, and the text
    // is matched against what the child writes to stderr.
    EXPECT_DEATH(ResetPinControlManager(nullptr, {}), "Reset Gpio bus must be provided!");
}

}  // namespace
