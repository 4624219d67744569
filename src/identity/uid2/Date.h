#pragma once

#include "identity/uid2/DateInterface.h"

namespace Uid2 {

// A date held in memory; all parts 0 after construction. The year is not
// checked.
class Date : public DateInterface
{
public:
    static constexpr unsigned char kMaxMonth = 12;
    static constexpr unsigned char kMaxDay = 31;
    static constexpr unsigned char kMaxHour = 23;
    static constexpr unsigned char kMaxMinute = 59;

    Date() = default;
    ~Date() override;

    [[nodiscard]] ErrorCode getYear(unsigned short* value) const override;
    [[nodiscard]] ErrorCode setYear(unsigned short value) override;
    [[nodiscard]] ErrorCode getMonth(unsigned char* value) const override;
    [[nodiscard]] ErrorCode setMonth(unsigned char value) override;
    [[nodiscard]] ErrorCode getDay(unsigned char* value) const override;
    [[nodiscard]] ErrorCode setDay(unsigned char value) override;
    [[nodiscard]] ErrorCode getHour(unsigned char* value) const override;
    [[nodiscard]] ErrorCode setHour(unsigned char value) override;
    [[nodiscard]] ErrorCode getMinute(unsigned char* value) const override;
    [[nodiscard]] ErrorCode setMinute(unsigned char value) override;
    [[nodiscard]] ErrorCode set(unsigned short year, unsigned char month, unsigned char day,
                                unsigned char hour, unsigned char minute) override;

    // "%02d/%02d/%04d %02d:%02d" (day, month, year, hour, minute), written
    // with one byte less than the buffer size.
    void getAsString(char* buffer, unsigned char size) const;

private:
    static bool inRange(unsigned char value, unsigned char low, unsigned char high);
    // Code 1 and nothing changed outside [low, high].
    [[nodiscard]] static ErrorCode setPart(unsigned char* part, unsigned char value,
                                           unsigned char low, unsigned char high);

    unsigned short year_ = 0;
    unsigned char month_ = 0;
    unsigned char day_ = 0;
    unsigned char hour_ = 0;
    unsigned char minute_ = 0;
};

}  // namespace Uid2
