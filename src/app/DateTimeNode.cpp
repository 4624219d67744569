#include "app/DateTimeNode.h"

#include "objecttree/ArgumentList.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/MonotonicTimer.h"
#include "runtime/OsSystem.h"
#include "runtime/SystemClock.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/DeviceFile.h"

#include <linux/rtc.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
constexpr const char* kTag = "RTC";
constexpr unsigned int kSecondsPerDay = 86400;
}  // namespace

DateTimeNode::PropertyDateTime::PropertyDateTime() : Property("CurrentTime")
{
    setReadOnly(true);
    setManual("[<ISO 8601 date-time format>] Current router time");
}

Bx3ErrorCodes_t DateTimeNode::PropertyDateTime::readValueFromString(const char*, unsigned int)
{
    return BX3_ACCESS_DENIED;
}

Bx3ErrorCodes_t DateTimeNode::PropertyDateTime::writeValueToString(char* buffer, unsigned int size)
{
    if (buffer == nullptr || size == 0) {
        return BX3_INTERNAL_ERROR;
    }
    const time_t now = bxr::SystemClock::current().now();
    struct tm local;
    if (localtime_r(&now, &local) == nullptr || strftime(buffer, size, kShowFormat, &local) == 0) {
        buffer[0] = '\0';
        return BX3_INTERNAL_ERROR;
    }
    return BX3_OK;
}

DateTimeNode::PropertyUptime::PropertyUptime(Timer* monotonic)
    : Property("Uptime"), monotonic_(monotonic), start_(monotonic->getTime())
{
    setReadOnly(true);
    setManual("The uptime of the core software");
}

Bx3ErrorCodes_t DateTimeNode::PropertyUptime::readValueFromString(const char*, unsigned int)
{
    return BX3_ACCESS_DENIED;
}

std::string DateTimeNode::PropertyUptime::format(unsigned int seconds)
{
    char text[48];
    snprintf(text, sizeof(text), "%u days %02u:%02u:%02u", seconds / kSecondsPerDay,
             seconds % kSecondsPerDay / 3600, seconds % 3600 / 60, seconds % 60);
    return text;
}

Bx3ErrorCodes_t DateTimeNode::PropertyUptime::writeValueToString(char* buffer, unsigned int size)
{
    if (buffer == nullptr || size == 0) {
        return BX3_INTERNAL_ERROR;
    }
    const std::string text = format(monotonic_->getTime() - start_);
    snprintf(buffer, size, "%s", text.c_str());
    return BX3_OK;
}

DateTimeNode::MethodSetTime::MethodSetTime(DateTimeNode* node) : Method("setTime"), node_(node) {}

unsigned int DateTimeNode::MethodSetTime::getArgumentCount() const
{
    return 1;
}

const char* DateTimeNode::MethodSetTime::getManual() const
{
    return "[<ISO 8601 date-time format>] The new router time";
}

Bx3ErrorCodes_t DateTimeNode::MethodSetTime::call(ArgumentList* arguments, char*, unsigned int)
{
    const char* text = arguments != nullptr ? arguments->getElement(0) : nullptr;
    return node_->setTime(text);
}

DateTimeNode::DateTimeNode(const char* rtcDevicePath, TimerService* timers, Timer* monotonic)
    : Bx3Node("DATETIME"), timers_(timers), rtc_(std::make_unique<DeviceFile>())
{
    Os::System::verify(rtcDevicePath != nullptr, "rtcDevicePath != nullptr");
    rtcDevicePath_ = rtcDevicePath;
    setManual("Node for handling system time and uptime.");
    currentTime_ = std::make_shared<PropertyDateTime>();
    uptime_ = std::make_shared<PropertyUptime>(
        monotonic != nullptr ? monotonic : MonotonicTimer::getInstance());
    setTime_ = std::make_shared<MethodSetTime>(this);
    addProperty(currentTime_);
    addProperty(uptime_);
    addMethod(setTime_);
    if (timers_ != nullptr && timers_->registerTimer(this, kTickPeriodMs) != 0) {
        CpuLog::getLog()->log(Log::Error, "SW", 0, "No tick timer for the date and time");
    }
}

DateTimeNode::~DateTimeNode()
{
    // Returns only once no tick can run any more, so the members stay valid
    // for a tick in progress.
    if (timers_ != nullptr) {
        timers_->unregisterTimer(this);
    }
}

void DateTimeNode::tick()
{
    currentTime_->requestUpdate();
    uptime_->requestUpdate();
}

bool DateTimeNode::parseLocalTime(const char* text, struct tm* parsed, time_t* seconds)
{
    if (text == nullptr) {
        return false;
    }
    std::memset(parsed, 0, sizeof(*parsed));
    if (strptime(text, kTimeFormat, parsed) == nullptr) {
        return false;
    }
    // mktime decides whether daylight saving time is in effect at that
    // moment; forcing standard time would set a summer time an hour off.
    struct tm normalised = *parsed;
    normalised.tm_isdst = -1;
    const time_t result = mktime(&normalised);
    if (result == static_cast<time_t>(-1)) {
        return false;
    }
    // strptime takes day 31 for every month and second 60; mktime moves such
    // a date on into the next month or minute. Only a time that comes back
    // unchanged is a real one.
    if (normalised.tm_year != parsed->tm_year || normalised.tm_mon != parsed->tm_mon ||
        normalised.tm_mday != parsed->tm_mday || normalised.tm_hour != parsed->tm_hour ||
        normalised.tm_min != parsed->tm_min || normalised.tm_sec != parsed->tm_sec) {
        return false;
    }
    *seconds = result;
    return true;
}

Bx3ErrorCodes_t DateTimeNode::setTime(const char* text)
{
    struct tm parsed;
    time_t seconds = 0;
    if (!parseLocalTime(text, &parsed, &seconds)) {
        return BX3_INVALID_VALUE;
    }

    Log* log = CpuLog::getLog();
    const std::string device = bxr::SystemRoot::resolve(rtcDevicePath_);
    if (rtc_->open(device.c_str()) != 0) {
        log->log(Log::Error, kTag, static_cast<unsigned int>(errno), "Failed to open %s",
                 rtcDevicePath_.c_str());
        return BX3_INTERNAL_ERROR;
    }

    struct rtc_time record;
    std::memset(&record, 0, sizeof(record));
    record.tm_sec = parsed.tm_sec;
    record.tm_min = parsed.tm_min;
    record.tm_hour = parsed.tm_hour;
    record.tm_mday = parsed.tm_mday;
    record.tm_mon = parsed.tm_mon;
    record.tm_year = parsed.tm_year;

    timeval now{seconds, 0};
    if (bxr::SystemClock::current().setTimeOfDay(now) != 0) {
        log->log(Log::Error, kTag, static_cast<unsigned int>(errno), "Failed to set time of day");
        rtc_->close();
        return BX3_INTERNAL_ERROR;
    }

    const int written = rtc_->ioctlWriteData(RTC_SET_TIME, &record);
    const int error = errno;
    rtc_->close();
    if (written < 0) {
        log->log(Log::Error, kTag, static_cast<unsigned int>(error), "Failed to set RTC");
        return BX3_INTERNAL_ERROR;
    }
    return BX3_OK;
}
