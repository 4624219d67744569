/*
 * Tests the node that shows the current local time and the uptime and sets the time through
 * "setTime". Three fakes stand around it: a wall clock installed for the whole process, a
 * monotonic timer for the uptime, and a device layer that records what is written to the RTC.
 * Setting opens the RTC, sets the system clock, writes the local time to the RTC and closes it,
 * and the failure tests pin down that order. The time zone is fixed for the length of each test,
 * since the texts are local time while the clock counts UTC seconds. The last tests follow tick(),
 * called by hand or by a TimerService, to the notifications it sends.
 */
#include "app/DateTimeNode.h"

#include "objecttree/RecordingNotificationGenerator.h"
#include "runtime/FakeTimer.h"
#include "runtime/SystemClock.h"
#include "runtime/SystemRoot.h"
#include "support/FakeDeviceIo.h"
#include "support/WaitUntil.h"

#include <linux/rtc.h>

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// A wall clock that only moves when set, and can refuse to be set.
class FakeClock : public bxr::SystemClock
{
public:
    FakeClock() { install(this); }
    ~FakeClock() override { install(nullptr); }

    time_t now() override { return seconds; }
    int setTimeOfDay(const timeval& time) override
    {
        // Refused attempts count too, so a count of 0 means that nobody even tried.
        ++sets;
        if (refuse) {
            errno = EPERM;
            return -1;
        }
        seconds = time.tv_sec;
        return 0;
    }

    time_t seconds = 0;
    bool refuse = false;
    int sets = 0;
};

// Central European time: standard time UTC+1, summer time UTC+2.
class CentralEuropeanTime
{
public:
    CentralEuropeanTime()
    {
        const char* tz = getenv("TZ");
        hadTz_ = tz != nullptr;
        if (hadTz_) {
            // Copied, because the pointer from getenv may not stay valid once setenv changes the
            // variable.
            previous_ = tz;
        }
        // The rule is spelled out, so no zone database is needed: summer time from the last Sunday
        // in March at 02:00 to the last Sunday in October at 03:00 local time.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    ~CentralEuropeanTime()
    {
        if (hadTz_) {
            setenv("TZ", previous_.c_str(), 1);
        } else {
            // An unset TZ means the system's default zone and an empty one does not, so a variable
            // that was missing is removed again.
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool hadTz_;
    std::string previous_;
};

// Seconds since 1970 for a UTC date. struct tm counts years from 1900 and months from 0, so 2025
// and 2 become 125 and 1. timegm ignores the TZ set above, which keeps the expected values
// independent of the zone.
time_t utc(int year, int month, int day, int hour, int minute, int second)
{
    struct tm fields;
    std::memset(&fields, 0, sizeof(fields));
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return timegm(&fields);
}

class DateTimeNodeTest : public ::testing::Test
{
protected:
    DateTimeNodeTest()
        : rtcPath_(bxr::SystemRoot::resolve("/dev/rtc0")), node_("/dev/rtc0", nullptr, &monotonic_)
    {
        io_.addNode(rtcPath_);
        io_.onIoctl([this](const FakeDeviceIo::Ioctl& call, void*) {
            // The record is kept before the failure below is decided, so written_ also holds
            // writes that were answered with an error.
            if (call.request == static_cast<uint32_t>(RTC_SET_TIME) &&
                call.bytes.size() == sizeof(rtc_time)) {
                rtc_time record;
                std::memcpy(&record, call.bytes.data(), sizeof(record));
                written_.push_back(record);
            }
            if (rtcFails_) {
                errno = EIO;
                return -1;
            }
            return 0;
        });
        // A start value that none of the texts set here stands for, so an untouched clock can be
        // recognised.
        clock_.seconds = 1000;
    }

    Bx3ErrorCodes_t setTime(const char* text)
    {
        char result[64] = "";
        return node_.callMethod("setTime", text, result, sizeof(result));
    }
    std::string value(const char* name)
    {
        std::string text;
        EXPECT_EQ(node_.getProperty(name)->getValueText(text), BX3_OK);
        return text;
    }
    bool opened() const
    {
        for (const std::string& event : io_.events()) {
            // rfind with position 0 matches only at the start of the event, so this asks whether
            // it begins with "open ".
            if (event.rfind("open ", 0) == 0) {
                return true;
            }
        }
        return false;
    }

    // Members are built in this order and destroyed in reverse: zone, clock, device and timer are
    // in place before node_ exists and outlast it.
    CentralEuropeanTime zone_;
    FakeClock clock_;
    FakeDeviceIo io_;
    // Starts at 5000 ms and not at 0, so an uptime counted from the timer's zero would show 5
    // seconds.
    FakeTimer monotonic_{5000};
    std::string rtcPath_;
    DateTimeNode node_;
    std::vector<rtc_time> written_;
    bool rtcFails_ = false;
};

TEST_F(DateTimeNodeTest, SetsTheAskedLocalTimeInWinterAndInSummer)
{
    struct Case
    {
        const char* text;
        time_t expected;
        // The RTC holds local time, so this is the hour from the text and not the UTC hour: 15 in
        // the first case, where the clock gets 14:21:16 UTC.
        int hour;
    };
    const Case cases[] = {
        {"2025-02-05T15:21:16", utc(2025, 2, 5, 14, 21, 16), 15},
        {"2025-07-05T15:21:16", utc(2025, 7, 5, 13, 21, 16), 15},
        // Whatever follows the seconds is ignored.
        {"2025-02-05T15:21:16Z", utc(2025, 2, 5, 14, 21, 16), 15},
        {"2025-07-05T09:00:00.5", utc(2025, 7, 5, 7, 0, 0), 9},
    };
    for (const Case& c : cases) {
        written_.clear();
        EXPECT_EQ(setTime(c.text), BX3_OK) << c.text;
        EXPECT_EQ(clock_.seconds, c.expected) << c.text;
        ASSERT_EQ(written_.size(), 1u) << c.text;
        EXPECT_EQ(written_[0].tm_hour, c.hour) << c.text;
        // The node shows what was set.
        EXPECT_EQ(value("CurrentTime"), std::string(c.text, 19)) << c.text;
    }
    // The last case is 5 July 2025: year 125 and month 6. The weekday and the summer time flag are
    // written as 0, although that day is a Saturday in summer time.
    EXPECT_EQ(written_.back().tm_year, 125);
    EXPECT_EQ(written_.back().tm_mon, 6);
    EXPECT_EQ(written_.back().tm_mday, 5);
    EXPECT_EQ(written_.back().tm_min, 0);
    EXPECT_EQ(written_.back().tm_wday, 0);
    EXPECT_EQ(written_.back().tm_isdst, 0);
    // The device is open only while the time is set.
    const std::vector<std::string> events = io_.events();
    EXPECT_EQ(events.back(), "close " + rtcPath_);
}

// The hour that comes twice when the clocks go back is one of its two
// moments, summer time (00:30 UTC) or standard time (01:30 UTC); the hours
// around it are each one moment, on either side of the change.
TEST_F(DateTimeNodeTest, AroundTheEndOfSummerTimeEachTextIsOneOfItsMoments)
{
    // Summer time still holds at 01:30, so two hours come off and the UTC date is the day before.
    // At 03:30 standard time is back and one hour comes off.
    EXPECT_EQ(setTime("2025-10-26T01:30:00"), BX3_OK);
    EXPECT_EQ(clock_.seconds, utc(2025, 10, 25, 23, 30, 0));
    EXPECT_EQ(setTime("2025-10-26T03:30:00"), BX3_OK);
    EXPECT_EQ(clock_.seconds, utc(2025, 10, 26, 2, 30, 0));

    EXPECT_EQ(setTime("2025-10-26T02:30:00"), BX3_OK);
    EXPECT_TRUE(clock_.seconds == utc(2025, 10, 26, 0, 30, 0) ||
                clock_.seconds == utc(2025, 10, 26, 1, 30, 0))
        << clock_.seconds;
    // Both moments read the same on a local clock, so the shown text is certain even though the
    // UTC value is not.
    EXPECT_EQ(value("CurrentTime"), "2025-10-26T02:30:00");
    ASSERT_EQ(written_.size(), 3u);
    EXPECT_EQ(written_.back().tm_hour, 2);
}

TEST_F(DateTimeNodeTest, TextsThatAreNoRealTimeTouchNothing)
{
    const char* const refused[] = {
        "2025-02-05 15:21:16",  // a blank for the T
        "2025-13-01T00:00:00",  // month 13
        "2025-02-31T12:00:00",  // no such day
        "2025-02-29T12:00:00",  // not a leap year
        "2025-02-05T24:00:00",
        "2025-02-05T15:21:60",  // a leap second is no wall time here
        "2025-03-30T02:30:00",  // skipped when the clocks go forward
        "2025-02-05",          "", "yesterday",
    };
    for (const char* text : refused) {
        EXPECT_EQ(setTime(text), BX3_INVALID_VALUE) << text;
    }
    // The text is checked before the clock is set and before the RTC is opened, so a refused one
    // leaves no trace in either.
    EXPECT_EQ(clock_.sets, 0);
    EXPECT_FALSE(opened());
    // The date refused above for 2025 exists in 2024, so the check goes by the year.
    EXPECT_EQ(setTime("2024-02-29T12:00:00"), BX3_OK);
}

TEST_F(DateTimeNodeTest, DeviceAndClockFailures)
{
    // No RTC: the clock keeps its time.
    DateTimeNode missing("/dev/rtc9", nullptr, &monotonic_);
    char result[8] = "";
    EXPECT_EQ(missing.callMethod("setTime", "2025-02-05T15:21:16", result, sizeof(result)),
              BX3_INTERNAL_ERROR);
    EXPECT_EQ(clock_.sets, 0);
    EXPECT_EQ(clock_.seconds, 1000);

    // A clock that cannot be set: the RTC is not written either.
    clock_.refuse = true;
    EXPECT_EQ(setTime("2025-02-05T15:21:16"), BX3_INTERNAL_ERROR);
    EXPECT_TRUE(written_.empty());
    EXPECT_EQ(io_.events().back(), "close " + rtcPath_);

    // An RTC that fails the write: the system clock has the new time.
    clock_.refuse = false;
    rtcFails_ = true;
    EXPECT_EQ(setTime("2025-02-05T15:21:16"), BX3_INTERNAL_ERROR);
    EXPECT_EQ(clock_.seconds, utc(2025, 2, 5, 14, 21, 16));
    EXPECT_EQ(io_.events().back(), "close " + rtcPath_);
}

TEST_F(DateTimeNodeTest, UptimeCountsFromTheNodesCreation)
{
    EXPECT_EQ(value("Uptime"), "0 days 00:00:00");
    // 90061 seconds are 86400 + 3600 + 60 + 1: one day, one hour, one minute and one second. The
    // timer counts milliseconds.
    monotonic_.advance(90061 * 1000u);
    EXPECT_EQ(value("Uptime"), "1 days 01:01:01");

    struct Case
    {
        unsigned int seconds;
        const char* text;
    };
    const Case cases[] = {
        {59, "0 days 00:00:59"},
        {86399, "0 days 23:59:59"},
        {86400, "1 days 00:00:00"},
        {100 * 86400 + 3600, "100 days 01:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateTimeNode::PropertyUptime::format(c.seconds), c.text);
    }
}

TEST_F(DateTimeNodeTest, BothValuesAreReadOnly)
{
    for (const char* name : {"CurrentTime", "Uptime"}) {
        char text[] = "2025-02-05T15:21:16";
        // Both ways in are tried, through the node by name and on the property itself; the refusal
        // must not depend on the node.
        EXPECT_EQ(node_.setPropertyValue(name, text, sizeof(text)), BX3_ACCESS_DENIED) << name;
        EXPECT_EQ(node_.getProperty(name)->readValueFromString(text, sizeof(text)),
                  BX3_ACCESS_DENIED)
            << name;
    }
}

TEST_F(DateTimeNodeTest, EveryTickAnnouncesBothValuesToSubscribers)
{
    ScopedRecordingGenerator generator;
    auto parent = std::make_shared<Bx3Node>("MANAGEMENT");
    // tick() is called through this pointer because the shared one has the base type; the shared
    // one is the owner.
    DateTimeNode* plain = new DateTimeNode("/dev/rtc0", nullptr, &monotonic_);
    std::shared_ptr<Bx3Node> shared(plain);
    parent->addChildNode(shared);
    node_.tick();  // a node nobody opened announces nothing
    plain->tick();
    EXPECT_TRUE(generator.recorder.notifications().empty());

    EXPECT_EQ(plain->openNode(), BX3_OK);
    clock_.seconds = utc(2025, 2, 5, 14, 21, 16);
    plain->tick();
    using N = RecordingNotificationGenerator::Notification;
    // One tick gives two notifications in this order. The uptime is still 0 because the monotonic
    // timer was not moved.
    const std::vector<N> expected = {
        {NOTIFICATION_CHG, "MANAGEMENT/DATETIME", "CurrentTime", "2025-02-05T15:21:16"},
        {NOTIFICATION_CHG, "MANAGEMENT/DATETIME", "Uptime", "0 days 00:00:00"},
    };
    EXPECT_EQ(generator.recorder.notifications(), expected);
    EXPECT_EQ(plain->closeNode(), BX3_OK);
    parent->removeChildNode(shared);
}

TEST_F(DateTimeNodeTest, TicksRunOnTheTimerServiceUntilTheNodeGoes)
{
    ScopedRecordingGenerator generator;
    TimerService timers;
    ASSERT_EQ(timers.start(), 0);
    {
        DateTimeNode ticking("/dev/rtc0", &timers, &monotonic_);
        // Notifications go out only while the node is open, so it is opened before the wait; two
        // of them make up one tick.
        ASSERT_EQ(ticking.openNode(), BX3_OK);
        // The first tick follows the registration at once.
        EXPECT_TRUE(waitUntil([&] { return generator.recorder.notifications().size() >= 2; }));
        EXPECT_EQ(ticking.closeNode(), BX3_OK);
    }
    // Counted once the node is destroyed while the service still runs, so a registration left
    // behind would show as a higher number.
    const size_t after = generator.recorder.notifications().size();
    // Looks over 50 ms for a tick still on its way when the node went,
    // which must not come.
    usleep(50000);
    EXPECT_EQ(generator.recorder.notifications().size(), after);
    timers.stop();
}

}  // namespace
