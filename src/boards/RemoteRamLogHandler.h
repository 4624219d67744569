#pragma once

#include "boards/MountedDevice.h"
#include "runtime/TimerService.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

class Log;
class Timer;

// Copies a board's RAM log into a controller log: each entry property of
// "/MANAGEMENT/LOG/RAMLOG/ALL" that changes (the handler is subscribed to
// it as a listener) becomes one log line, and the board is told to clear
// its log up to the highest entry seen once 64 entries have come, after a
// flood, and once a minute. A flood of more than 99 entries a second for
// four seconds running is dropped until it ends.
//
// A board's entry text picks the level, the code and the tag of its line:
// a tag is taken only when it is a short name (letters, digits, "_", "-",
// "."), anything else is logged under "LOG".
//
// Threads: onPropertyChange on the link reader, tick on "TimerService";
// the mutex serialises the count, the highest position and the clearing.
// The handler must outlive its commands: it stays as long as its device.
class MountedDevice::RemoteRamLogHandler : public MountedDevice::SubscriptionListenerBase,
                                           public TimerService::CallbackInterface
{
public:
    static constexpr const char* kRamLogNode = "/MANAGEMENT/LOG/RAMLOG";
    static constexpr const char* kEntriesNode = "/MANAGEMENT/LOG/RAMLOG/ALL";
    static constexpr const char* kClearMethod = "clearLogToIndex";
    static constexpr unsigned int kClearAfterEntries = 64;
    static constexpr unsigned int kTickPeriodMs = 60000;
    // The separators that end fields 0 to 8.
    static constexpr unsigned int kFieldCount = 9;
    static constexpr std::size_t kMaxTagLength = 31;
    static constexpr const char* kFallbackTag = "LOG";

    // Counts the entries of each second in a ring of five; suppressed
    // while each of the four seconds before the current one had more than
    // 99. No lock: used from onPropertyChange only.
    class LogFrequencyLimiter
    {
    public:
        static constexpr unsigned int kRingSeconds = 5;
        static constexpr uint32_t kFloodPerSecond = 99;

        // clock: seconds; null reads the time of day.
        explicit LogFrequencyLimiter(Log* log, Timer* clock = nullptr);
        virtual ~LogFrequencyLimiter() = default;

        void reset();
        void logMessageArrived();
        bool areLogMessagesSuppressed();
        // Whether suppression held since the last call; clears it.
        bool wereLogMessagesSuppressed();

    private:
        uint64_t now() const;

        Log* log_;
        Timer* clock_;
        uint32_t counters_[kRingSeconds] = {};
        unsigned int current_ = 0;
        // The second the current counter belongs to.
        uint64_t currentSecond_ = 0;
        bool suppressed_ = false;
        bool latch_ = false;
    };

    // The timer service the handlers tick on; null: the process's.
    static TimerService* timerService;

    // Neither is owned.
    RemoteRamLogHandler(MountedDevice* device, Log* log, Timer* clock = nullptr);
    ~RemoteRamLogHandler() override;
    RemoteRamLogHandler(const RemoteRamLogHandler&) = delete;
    RemoteRamLogHandler& operator=(const RemoteRamLogHandler&) = delete;

    void onConnect();
    void onDisconnect();
    void onPropertyChange(const std::string& nodePath, const std::string& propertyName,
                          const std::string& value, MountedDevice* device) override;
    void tick() override;

    // The count entries before the highest position seen, read again.
    void fetchMessages(unsigned int count);
    void getLogCountAll();
    // One entry into the log; true when its occurrence field is 1.
    bool parseLog(const std::string& entry, unsigned int position);
    // Whether a board's text may stand as a tag.
    static bool isAcceptableTag(const std::string& text);

private:
    void deleteLogToIndex(unsigned int position);
    static TimerService* timers();

    std::mutex mutex_;
    MountedDevice* device_;
    Log* log_;
    std::unique_ptr<LogFrequencyLimiter> limiter_;
    unsigned int entryCount_ = 0;
    unsigned int highestPosition_ = 0;
};
