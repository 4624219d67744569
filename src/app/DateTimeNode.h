#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/Method.h"
#include "objecttree/Property.h"
#include "runtime/TimerService.h"

#include <ctime>
#include <memory>
#include <string>

class DeviceFile;
class Timer;

// /MANAGEMENT/DATETIME: the local time and the daemon's uptime, announced
// to subscribers once a second, and setTime, which sets the system clock and
// the battery-backed RTC.
class DateTimeNode : public Bx3Node, public TimerService::CallbackInterface
{
public:
    static constexpr unsigned int kTickPeriodMs = 1000;
    // What setTime accepts; anything after the seconds is ignored.
    static constexpr const char* kTimeFormat = "%Y-%m-%dT%H:%M:%S";
    // What CurrentTime shows.
    static constexpr const char* kShowFormat = "%FT%T";

    class PropertyDateTime : public Property
    {
    public:
        PropertyDateTime();
        [[nodiscard]] Bx3ErrorCodes_t readValueFromString(const char* text,
                                                          unsigned int length) override;
        [[nodiscard]] Bx3ErrorCodes_t writeValueToString(char* buffer, unsigned int size) override;
    };

    class PropertyUptime : public Property
    {
    public:
        // The uptime counts from the moment the property is made.
        explicit PropertyUptime(Timer* monotonic);
        [[nodiscard]] Bx3ErrorCodes_t readValueFromString(const char* text,
                                                          unsigned int length) override;
        [[nodiscard]] Bx3ErrorCodes_t writeValueToString(char* buffer, unsigned int size) override;

        // "1 days 01:01:01" for 90061 seconds.
        static std::string format(unsigned int seconds);

    private:
        Timer* monotonic_;
        unsigned int start_;
    };

    class MethodSetTime : public Method
    {
    public:
        explicit MethodSetTime(DateTimeNode* node);
        unsigned int getArgumentCount() const override;
        const char* getManual() const override;
        [[nodiscard]] Bx3ErrorCodes_t call(ArgumentList* arguments, char* result,
                                           unsigned int size) override;

    private:
        DateTimeNode* node_;
    };

    // The path names the RTC device as the device sees it ("/dev/rtc0"); it
    // is opened under the system root and only while the time is set.
    explicit DateTimeNode(const char* rtcDevicePath,
                          TimerService* timers = TimerService::getInstance(),
                          Timer* monotonic = nullptr);
    ~DateTimeNode() override;

    void tick() override;

    // 0; 4 for a text that is not a real local time; 10 when the RTC cannot
    // be opened or written or the clock cannot be set.
    [[nodiscard]] Bx3ErrorCodes_t setTime(const char* text);

    // The local time the text names, checked against the calendar: false for
    // a malformed text or a date such as 2025-02-31, and for a wall time that
    // does not exist when the clocks go forward.
    static bool parseLocalTime(const char* text, struct tm* parsed, time_t* seconds);

private:
    std::string rtcDevicePath_;
    TimerService* timers_;
    std::unique_ptr<DeviceFile> rtc_;
    std::shared_ptr<PropertyDateTime> currentTime_;
    std::shared_ptr<PropertyUptime> uptime_;
    std::shared_ptr<MethodSetTime> setTime_;
};
