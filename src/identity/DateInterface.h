/*
 * Abstract access to a date, one part at a time. Hour and minute can be absent, which their
 * queries tell apart from a stored 0; year, month and day offer no such query, and no call removes
 * a part.
 */
#pragma once

namespace PbUid2 {

// A calendar date with an optional time of day.
class DateInterface
{
public:
    virtual ~DateInterface() = default;

    virtual unsigned short getYear() const = 0;
    virtual void setYear(unsigned short year) = 0;
    virtual unsigned char getMonth() const = 0;
    virtual void setMonth(unsigned char month) = 0;
    virtual unsigned char getDay() const = 0;
    virtual void setDay(unsigned char day) = 0;
    virtual bool hasHour() const = 0;
    virtual unsigned char getHour() const = 0;
    virtual void setHour(unsigned char hour) = 0;
    virtual bool hasMinute() const = 0;
    virtual unsigned char getMinute() const = 0;
    virtual void setMinute(unsigned char minute) = 0;
};

}  // namespace PbUid2
