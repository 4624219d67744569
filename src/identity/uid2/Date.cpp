/*
 * Keeps a date and time in five fields and refuses a month, day, hour or minute outside its range
 * with code 1. The single setters that have a range go through setPart, while set checks the parts
 * itself before storing them. Parts are checked one at a time, so the day is not compared with the
 * length of the month.
 */
#include "identity/uid2/Date.h"

#include "identity/uid2/TextOutput.h"

#include <cstdio>

namespace Uid2 {

namespace {
constexpr unsigned int kOutOfRange = 1;
}  // namespace

Date::~Date() = default;

// Both ends count: for a month, 1 and 12 pass while 0 and 13 are refused.
bool Date::inRange(unsigned char value, unsigned char low, unsigned char high)
{
    return value >= low && value <= high;
}

ErrorCode Date::setPart(unsigned char* part, unsigned char value, unsigned char low,
                        unsigned char high)
{
    if (!inRange(value, low, high)) {
        return ErrorCode(kOutOfRange);
    }
    *part = value;
    return ErrorCode::ok;
}

ErrorCode Date::getYear(unsigned short* value) const
{
    *value = year_;
    return ErrorCode::ok;
}

ErrorCode Date::setYear(unsigned short value)
{
    year_ = value;
    return ErrorCode::ok;
}

ErrorCode Date::getMonth(unsigned char* value) const
{
    *value = month_;
    return ErrorCode::ok;
}

ErrorCode Date::setMonth(unsigned char value)
{
    return setPart(&month_, value, 1, kMaxMonth);
}

ErrorCode Date::getDay(unsigned char* value) const
{
    *value = day_;
    return ErrorCode::ok;
}

ErrorCode Date::setDay(unsigned char value)
{
    return setPart(&day_, value, 1, kMaxDay);
}

ErrorCode Date::getHour(unsigned char* value) const
{
    *value = hour_;
    return ErrorCode::ok;
}

ErrorCode Date::setHour(unsigned char value)
{
    return setPart(&hour_, value, 0, kMaxHour);
}

ErrorCode Date::getMinute(unsigned char* value) const
{
    *value = minute_;
    return ErrorCode::ok;
}

ErrorCode Date::setMinute(unsigned char value)
{
    return setPart(&minute_, value, 0, kMaxMinute);
}

ErrorCode Date::set(unsigned short year, unsigned char month, unsigned char day, unsigned char hour,
                    unsigned char minute)
{
    // Checks everything before the first assignment, so a bad minute cannot leave a new year
    // beside an old day. The zeros of a new Date do not pass here, since month and day start at 1.
    if (!inRange(month, 1, kMaxMonth) || !inRange(day, 1, kMaxDay) || !inRange(hour, 0, kMaxHour) ||
        !inRange(minute, 0, kMaxMinute)) {
        return ErrorCode(kOutOfRange);
    }
    year_ = year;
    month_ = month;
    day_ = day;
    hour_ = hour;
    minute_ = minute;
    return ErrorCode::ok;
}

void Date::getAsString(char* buffer, unsigned char size) const
{
    char text[24];
    // A year has at most five digits and the other parts two, which gives 17 characters at the
    // longest, so the text fits.
    snprintf(text, sizeof(text), "%02d/%02d/%04d %02d:%02d", day_, month_, year_, hour_, minute_);
    // One byte less than the buffer: the text ends a character earlier. A
    // one-byte buffer still gets its terminator.
    writeText(buffer, size > 1 ? size - 1u : size, size > 1 ? text : "");
}

}  // namespace Uid2
