/*
 * Copies the entries of a board's RAM log into the local log and has the board delete what was
 * taken over. Each property change first feeds the flood limiter, then is parsed and logged, then
 * counted. The delete command goes out after enough new entries, after a flood has ended, or at
 * the next timer tick. The entry count and the highest position seen since the last delete are
 * shared between the change and tick paths and guarded by the mutex. The timer runs from
 * onConnect() to onDisconnect().
 */
#include "boards/RemoteRamLogHandler.h"

#include "runtime/Log.h"
#include "runtime/Timer.h"

#include <cctype>
#include <cstdlib>
#include <vector>

// While this is null, the service's own instance is used.
TimerService* MountedDevice::RemoteRamLogHandler::timerService = nullptr;

namespace {

// The whole text as a number of the base; false for an empty text or any
// other character.
bool readNumber(const std::string& text, int base, unsigned long* out)
{
    // strtoul would skip leading blanks and accept a sign, so " 5" and "-1" are refused here. A
    // letter such as "a" passes this test even for base 10, but strtoul then reads nothing and the
    // end test below refuses it.
    if (text.empty() || std::isxdigit(static_cast<unsigned char>(text[0])) == 0) {
        return false;
    }
    char* end = nullptr;
    *out = std::strtoul(text.c_str(), &end, base);
    // Anything left over makes the text invalid: "12a" stops at the "a" in base 10.
    return end != nullptr && *end == '\0';
}

unsigned long numberOr(const std::string& text, int base, unsigned long fallback)
{
    // readNumber() may write a partial number before it fails, so the value is used only on
    // success.
    unsigned long value = 0;
    return readNumber(text, base, &value) ? value : fallback;
}

Log::Level levelOf(const std::string& field)
{
    // An unreadable level becomes 2 and so an error, rather than being played down.
    switch (numberOr(field, 10, 2)) {
        case 0:
            return Log::Notice;
        case 1:
            return Log::Warning;
        default:
            return Log::Error;
    }
}

}  // namespace

// The flood limiter --------------------------------------------------------------

MountedDevice::RemoteRamLogHandler::LogFrequencyLimiter::LogFrequencyLimiter(Log* log, Timer* clock)
    : log_(log), clock_(clock)
{
    // Starts with an empty ring at the current second; each second has the slot of its value
    // modulo the ring's size.
    reset();
    currentSecond_ = now();
    current_ = static_cast<unsigned int>(currentSecond_ % kRingSeconds);
}

uint64_t MountedDevice::RemoteRamLogHandler::LogFrequencyLimiter::now() const
{
    // Without a clock the system time serves.
    return clock_ != nullptr ? clock_->getTime() : static_cast<uint64_t>(std::time(nullptr));
}

void MountedDevice::RemoteRamLogHandler::LogFrequencyLimiter::reset()
{
    for (uint32_t& counter : counters_) {
        counter = 0;
    }
}

// Has to run before areLogMessagesSuppressed(), as only this moves the ring on to the current
// second.
void MountedDevice::RemoteRamLogHandler::LogFrequencyLimiter::logMessageArrived()
{
    const uint64_t second = now();
    if (second != currentSecond_) {
        // Every second passed without an entry counts as a quiet one, so
        // an old flood never suppresses what comes after a pause.
        const uint64_t passed = second > currentSecond_ ? second - currentSecond_ : kRingSeconds;
        // Clears the slots of the seconds passed: from 100 to 103 those of 101, 102 and 103. One
        // turn of the ring is enough after a longer pause, and a clock set back clears the whole
        // ring.
        for (uint64_t k = 1; k <= passed && k <= kRingSeconds; ++k) {
            counters_[(currentSecond_ + k) % kRingSeconds] = 0;
        }
        currentSecond_ = second;
        current_ = static_cast<unsigned int>(second % kRingSeconds);
        counters_[current_] = 0;
    }
    ++counters_[current_];
}

// A flood means that all the slots but the current one are above the limit. The current second is
// left out as it is still filling, so a single quieter second in the ring ends the suppression.
bool MountedDevice::RemoteRamLogHandler::LogFrequencyLimiter::areLogMessagesSuppressed()
{
    bool flood = true;
    for (unsigned int i = 0; i < kRingSeconds; ++i) {
        flood = flood && (i == current_ || counters_[i] > kFloodPerSecond);
    }
    // Only a change of state is logged, else the notice itself would add to the flood.
    if (flood != suppressed_) {
        log_->log(
            Log::Notice, "LOG", 0, "%s",
            flood ? "Logging has been suppressed due to log flood" : "Logging has been re-enabled");
        suppressed_ = flood;
    }
    // Remembers a suppression beyond its end, until wereLogMessagesSuppressed() asks.
    latch_ = latch_ || suppressed_;
    return suppressed_;
}

bool MountedDevice::RemoteRamLogHandler::LogFrequencyLimiter::wereLogMessagesSuppressed()
{
    // Reading clears the latch, so one flood is reported once.
    const bool was = latch_;
    latch_ = false;
    return was;
}

// The handler ------------------------------------------------------------------------

MountedDevice::RemoteRamLogHandler::RemoteRamLogHandler(MountedDevice* device, Log* log,
                                                        Timer* clock)
    : device_(device), log_(log), limiter_(std::make_unique<LogFrequencyLimiter>(log, clock))
{}

MountedDevice::RemoteRamLogHandler::~RemoteRamLogHandler()
{
    // The handler may go without an onDisconnect(), and the timer service must not keep a pointer
    // to it.
    timers()->unregisterTimer(this);
}

TimerService* MountedDevice::RemoteRamLogHandler::timers()
{
    return timerService != nullptr ? timerService : TimerService::getInstance();
}

void MountedDevice::RemoteRamLogHandler::onConnect()
{
    {
        // A position from the earlier connection must not cause a delete on the new one.
        std::lock_guard<std::mutex> guard(mutex_);
        entryCount_ = 0;
        highestPosition_ = 0;
    }
    // Without the timer the board's log is still deleted by entry count, just not after a quiet
    // period.
    if (timers()->registerTimer(this, kTickPeriodMs) != 0) {
        log_->log(Log::Error, "SW", 0, "No tick timer for the board's RAM log");
    }
}

void MountedDevice::RemoteRamLogHandler::onDisconnect()
{
    timers()->unregisterTimer(this);
}

void MountedDevice::RemoteRamLogHandler::onPropertyChange(const std::string&,
                                                          const std::string& propertyName,
                                                          const std::string& value, MountedDevice*)
{
    // Counts each change, also those that turn out not to be entries or are dropped as part of a
    // flood.
    limiter_->logMessageArrived();
    if (limiter_->areLogMessagesSuppressed()) {
        return;
    }
    unsigned long number = 0;
    // Only the entries are named by their position.
    if (!readNumber(propertyName, 10, &number) || number > UINT32_MAX) {
        return;
    }
    const auto position = static_cast<unsigned int>(number);
    // Parsed and logged before the mutex is taken, so a slow log does not hold up the tick.
    const bool counted = parseLog(value, position);
    std::lock_guard<std::mutex> guard(mutex_);
    if (counted) {
        ++entryCount_;
    }
    // Entries may come out of order, and an invalid one still has a position to delete, so the
    // maximum is kept whether or not the entry counted.
    if (position > highestPosition_) {
        highestPosition_ = position;
    }
    // The latch is asked first so that it is cleared each time; behind the count it could survive
    // a delete and cause another one with the next entry.
    if (limiter_->wereLogMessagesSuppressed() || entryCount_ >= kClearAfterEntries) {
        deleteLogToIndex(highestPosition_);
    }
}

void MountedDevice::RemoteRamLogHandler::tick()
{
    std::lock_guard<std::mutex> guard(mutex_);
    // 0 means that nothing came since the last delete.
    if (highestPosition_ != 0) {
        deleteLogToIndex(highestPosition_);
    }
}

// Expects the mutex to be held. The position comes by value, as the callers pass the very member
// that is set to 0 here.
void MountedDevice::RemoteRamLogHandler::deleteLogToIndex(unsigned int position)
{
    highestPosition_ = 0;
    entryCount_ = 0;
    const std::string argument = std::to_string(position);
    // The callback takes copies of the log pointer and the argument instead of the handler, so it
    // does not depend on the handler when the answer comes.
    Log* log = log_;
    device_->sendCallbackCommand(
        CALL_METHOD, kRamLogNode, String(kClearMethod), String(argument.c_str()),
        [log, argument](BoardCommand* command) {
            String method;
            String result;
            if (command->getParser()->processCallCommand(command->getResponse(), method, result) !=
                BX3_OK) {
                log->log(Log::Error, "LOG", 0,
                         " Invalid response received after calling method %s/%s(%s)", kRamLogNode,
                         kClearMethod, argument.c_str());
            }
        });
}

void MountedDevice::RemoteRamLogHandler::fetchMessages(unsigned int count)
{
    unsigned int highest = 0;
    {
        // The position is copied out, so the mutex is free while the commands are sent.
        std::lock_guard<std::mutex> guard(mutex_);
        highest = highestPosition_;
    }
    log_->log(Log::Debug, "", 0,
              " Messages were lost, last received log position: %u, fetching last %u log entries "
              "before",
              highest, count);
    // The entries highest - count - 1 to highest - 2; none below 0, and
    // none at all before the first entry came.
    const unsigned int first = highest > count + 1 ? highest - count - 1 : 0;
    // With 10 as the highest position and a count of 3, first is 6 and end is 9, so 6, 7 and 8 are
    // read. With 2 and 3 only position 0 is.
    const unsigned int end = highest > 0 ? highest - 1 : 0;
    for (unsigned int i = first; i < end; ++i) {
        device_->sendCallbackCommand(
            GET_PROPERTY, kEntriesNode, String(std::to_string(i).c_str()), String(),
            [this, i](BoardCommand* command) {
                String value;
                if (command->getParser()->processGetPropertyCommand(command->getResponse(), value,
                                                                    nullptr) != BX3_OK) {
                    log_->log(Log::Error, "LOG", 0,
                              " Invalid response received after reading property %s/%u",
                              kEntriesNode, i + 1);
                    return;
                }
                // The result is ignored: fetched entries are logged but change neither the entry
                // count nor the highest position.
                parseLog(value.data(), i);
            });
    }
}

// The value read is not kept; only a failed answer leaves a trace in the log.
void MountedDevice::RemoteRamLogHandler::getLogCountAll()
{
    Log* log = log_;
    device_->sendCallbackCommand(GET_PROPERTY, kRamLogNode, String("All"), String(),
                                 [log](BoardCommand* command) {
                                     String value;
                                     if (command->getParser()->processGetPropertyCommand(
                                             command->getResponse(), value, nullptr) != BX3_OK) {
                                         log->log(Log::Error, "LOG", 0,
                                                  " Invalid response received after reading "
                                                  "/MANAGEMENT/LOG/RAMLOG/All");
                                     }
                                 });
}

bool MountedDevice::RemoteRamLogHandler::isAcceptableTag(const std::string& text)
{
    if (text.empty() || text.size() > kMaxTagLength) {
        return false;
    }
    for (char c : text) {
        // isalnum() is undefined for negative values, which a plain char may have, hence the cast.
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

// Logs one entry and returns true only for the first occurrence of a message, so repeats do not
// bring the next delete closer.
bool MountedDevice::RemoteRamLogHandler::parseLog(const std::string& entry, unsigned int position)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    // A field counts only with its closing semicolon: "a;b" gives the single field "a". Text
    // behind the last field needed is ignored.
    while (fields.size() < kFieldCount) {
        const std::size_t separator = entry.find(';', start);
        if (separator == std::string::npos) {
            break;
        }
        fields.push_back(entry.substr(start, separator - start));
        start = separator + 1;
    }
    if (fields.size() < kFieldCount) {
        log_->log(Log::Error, "LOG", 0, " Invalid log received");
        return false;
    }
    // The tag goes into the log line's own fields: only a plain name may.
    const char* tag = isAcceptableTag(fields[2]) ? fields[2].c_str() : kFallbackTag;
    // Unreadable numbers are logged as 0 instead of dropping the entry. The board's texts are
    // passed as arguments, never as the format, so a percent sign in them does no harm.
    log_->log(levelOf(fields[0]), tag, static_cast<unsigned int>(numberOr(fields[3], 16, 0)),
              " Msg: %s; Time: %u; TaskID: %s; Position: %u; Occurency: %s; LR: 0X%s; SP: 0X%s",
              fields[4].c_str(), static_cast<unsigned int>(numberOr(fields[1], 10, 0)),
              fields[5].c_str(), position, fields[6].c_str(), fields[7].c_str(), fields[8].c_str());
    return numberOr(fields[6], 10, 0) == 1;
}
