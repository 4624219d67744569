#pragma once

#include "runtime/ErrorCode.h"

namespace Uid2 {

// The date and time of a package update, to the minute. A part outside its
// range (month 1-12, day 1-31, hour 0-23, minute 0-59) is refused with 1.
class DateInterface
{
public:
    virtual ~DateInterface() = default;

    [[nodiscard]] virtual ErrorCode getYear(unsigned short* value) const = 0;
    [[nodiscard]] virtual ErrorCode setYear(unsigned short value) = 0;
    [[nodiscard]] virtual ErrorCode getMonth(unsigned char* value) const = 0;
    [[nodiscard]] virtual ErrorCode setMonth(unsigned char value) = 0;
    [[nodiscard]] virtual ErrorCode getDay(unsigned char* value) const = 0;
    [[nodiscard]] virtual ErrorCode setDay(unsigned char value) = 0;
    [[nodiscard]] virtual ErrorCode getHour(unsigned char* value) const = 0;
    [[nodiscard]] virtual ErrorCode setHour(unsigned char value) = 0;
    [[nodiscard]] virtual ErrorCode getMinute(unsigned char* value) const = 0;
    [[nodiscard]] virtual ErrorCode setMinute(unsigned char value) = 0;
    // All five, or none when one is out of range.
    [[nodiscard]] virtual ErrorCode set(unsigned short year, unsigned char month, unsigned char day,
                                        unsigned char hour, unsigned char minute) = 0;
};

}  // namespace Uid2
