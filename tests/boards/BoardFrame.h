#pragma once

// A frame as the daemon runs it, inside the test: the simulated chassis
// with the frame's expander behind the real MAX7314 driver, the board
// manager over a slot table, the test's own control network (every slot
// address local there) in which the chassis seats emulated boards, a clock
// and a timer service the test moves, and the process's log.

#include "BoardLinkFixture.h"
#include "app/FreshSystemRoot.h"
#include "app/Max7314.h"
#include "app/Max7314GpioBus.h"
#include "app/SettingsDatabase.h"
#include "boards/Board.h"
#include "boards/BoardDescriptor.h"
#include "boards/BoardManager.h"
#include "runtime/DatagramReader.h"
#include "runtime/Timer.h"
#include "runtime/TimerService.h"
#include "runtime/hw/I2cDevice.h"
#include "sim/SimChassis.h"
#include "support/TestNetworkNamespace.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace board_frame {

using board_link_test::eventually;
using board_link_test::kPatienceMs;

// A monotonic clock that moves only when the test says; readable from the
// board manager's thread.
class TestClock : public Timer
{
public:
    explicit TestClock(uint32_t nowMs = 1000) : nowMs_(nowMs) {}
    clockid_t getClockId() override { return CLOCK_MONOTONIC; }
    unsigned int getTime() override { return nowMs_.load() / 1000; }
    uint32_t getTimeMs() override { return nowMs_.load(); }
    void wait(unsigned int ms) override { nowMs_ += ms; }
    timespec getTimeSpec(unsigned int ms) override;
    void set(uint32_t nowMs) { nowMs_ = nowMs; }
    void advance(uint32_t ms) { nowMs_ += ms; }

private:
    std::atomic<uint32_t> nowMs_;
};

// A timer service whose ticks the test hands out.
class ManualTimerService : public TimerService
{
public:
    int registerTimer(CallbackInterface* callback, unsigned int periodMs) override;
    void unregisterTimer(CallbackInterface* callback) override;
    bool isRegistered(CallbackInterface* callback);
    unsigned int getRegistrationCount();
    // One tick to every callback registered, count times.
    void tickAll(unsigned int count = 1);

private:
    std::mutex mutex_;
    std::set<CallbackInterface*> callbacks_;
    unsigned int registrations_ = 0;
};

// Every message the process logs, read on a thread of its own from the
// program's "/dev/log" (a reader that lags loses datagrams).
class LogCollector
{
public:
    LogCollector();
    ~LogCollector();
    std::vector<std::string> lines();
    int count(const std::string& text);
    // Once count messages hold the text; a miss says how many did.
    ::testing::AssertionResult waitFor(const std::string& text, int count = 1,
                                       int timeoutMs = kPatienceMs);
    void clear();

private:
    DatagramReader reader_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

class BoardFrame
{
public:
    struct Options
    {
        const BoardDescriptor* rows = zarnBoards;
        unsigned int count = kZarnBoardCount;
        bool emulation = true;
        // The board threads work inside the test's control network.
        bool controlNamespace = true;
        // Ticks from the test (else the process's timer service, started).
        bool manualTimers = true;
        BoardServicesInterface* services = nullptr;
    };

    // The default frame over the given board services.
    static Options withServices(BoardServicesInterface* services)
    {
        Options chosen;
        chosen.services = services;
        return chosen;
    }

    BoardFrame();
    explicit BoardFrame(const Options& options);
    ~BoardFrame();
    BoardFrame(const BoardFrame&) = delete;
    BoardFrame& operator=(const BoardFrame&) = delete;

    // The manager's init (0), its thread and the boards' power.
    int init();
    void start();
    void stop();

    Board* board(const std::string& name) const;
    std::string status(const std::string& name) const;
    // Until the board's Status reads so; a miss gives the last one read.
    ::testing::AssertionResult waitForStatus(const std::string& name, const std::string& status,
                                             int timeoutMs = kPatienceMs) const;
    // A property of the local tree, by path, as a GET reads it.
    std::string get(const std::string& path, const std::string& property) const;

    // The chassis's control commands; "" on success.
    std::string seat(const std::string& slot, const std::string& kind = "IB",
                     const sim::BoardEmulator::Identity& identity = sim::BoardEmulator::Identity());
    std::string unseat(const std::string& slot);
    sim::BoardEmulator* emulator(const std::string& slot);
    sim::Max7314Chip& expander();
    sim::SimChassis& chassis() { return *chassis_; }

    LogCollector log;
    FreshSystemRoot root;
    SettingsDatabase database;
    TestNetworkNamespace control;
    TestClock clock;
    ManualTimerService timers;
    BoardManager* manager = nullptr;

private:
    Options options_;
    std::unique_ptr<sim::SimChassis> chassis_;
    std::unique_ptr<I2cDevice> expanderDevice_;
    std::unique_ptr<Max7314> expanderDriver_;
    std::shared_ptr<GpioBus> expanderBus_;
    bool started_ = false;
};

}  // namespace board_frame
