/*
 * Maps the date interface onto a protobuf message that may be missing. Single setters check their
 * own part and silently keep the old value on a bad one, whereas set() checks all parts before it
 * writes the first.
 */
#include "identity/PbDate.h"

namespace PbUid2 {

PbDate::PbDate(Brennix::Uid2::Date* wrapped) : PbValue(wrapped) {}

PbDate::~PbDate() = default;

PbDate& PbDate::operator=(const PbDate& other)
{
    copyFrom(other);
    return *this;
}

unsigned short PbDate::getYear() const
{
    // The cast keeps the low 16 bits, so a message filled elsewhere with year 65537 would read as
    // 1.
    return static_cast<unsigned short>(read().year());
}

void PbDate::setYear(unsigned short year)
{
    if (message() != nullptr) {
        message()->set_year(year);
    }
}

unsigned char PbDate::getMonth() const
{
    return static_cast<unsigned char>(read().month());
}

void PbDate::setMonth(unsigned char month)
{
    // Month 0 is refused as well, so a setter cannot bring a month back to the 0 that an unset one
    // reads as.
    if (message() != nullptr && month >= 1 && month <= kMaxMonth) {
        message()->set_month(month);
    }
}

unsigned char PbDate::getDay() const
{
    return static_cast<unsigned char>(read().day());
}

void PbDate::setDay(unsigned char day)
{
    if (message() != nullptr && day >= 1 && day <= kMaxDay) {
        message()->set_day(day);
    }
}

bool PbDate::hasHour() const
{
    return read().has_hour();
}

unsigned char PbDate::getHour() const
{
    return static_cast<unsigned char>(read().hour());
}

void PbDate::setHour(unsigned char hour)
{
    // No lower bound is needed: the type is unsigned and hour 0 is valid.
    if (message() != nullptr && hour <= kMaxHour) {
        message()->set_hour(hour);
    }
}

bool PbDate::hasMinute() const
{
    return read().has_minute();
}

unsigned char PbDate::getMinute() const
{
    return static_cast<unsigned char>(read().minute());
}

void PbDate::setMinute(unsigned char minute)
{
    if (message() != nullptr && minute <= kMaxMinute) {
        message()->set_minute(minute);
    }
}

void PbDate::set(unsigned short year, unsigned char month, unsigned char day)
{
    set(year, month, day, 0, 0);
}

void PbDate::set(unsigned short year, unsigned char month, unsigned char day, unsigned char hour,
                 unsigned char minute)
{
    // Checked up front because the setters below would skip just the bad part and leave a mixed
    // date. Hour 24 with an otherwise good date therefore changes nothing.
    if (message() == nullptr || !inRange(month, day, hour, minute)) {
        return;
    }
    setYear(year);
    setMonth(month);
    setDay(day);
    setHour(hour);
    setMinute(minute);
}

// Tests presence, not ranges. A date built only with setYear(), setMonth() and setDay() is not
// valid, while the three-part set() makes it so by storing hour 0 and minute 0.
bool PbDate::isValid() const
{
    const Brennix::Uid2::Date& date = read();
    return message() != nullptr && date.has_year() && date.has_month() && date.has_day() &&
           date.has_hour() && date.has_minute();
}

// Compares the values as read, so two equal dates can still differ in isValid().
bool PbDate::operator==(const PbDate& other) const
{
    return getYear() == other.getYear() && getMonth() == other.getMonth() &&
           getDay() == other.getDay() && getHour() == other.getHour() &&
           getMinute() == other.getMinute();
}

bool PbDate::operator!=(const PbDate& other) const
{
    return !(*this == other);
}

// The day is not checked against the month: 30 February passes. The year is left out, as any value
// is accepted.
bool PbDate::inRange(unsigned char month, unsigned char day, unsigned char hour,
                     unsigned char minute)
{
    return month >= 1 && month <= kMaxMonth && day >= 1 && day <= kMaxDay && hour <= kMaxHour &&
           minute <= kMaxMinute;
}

}  // namespace PbUid2
