#pragma once

#include "Date.pb.h"
#include "identity/DateInterface.h"
#include "identity/PbValue.h"

namespace PbUid2 {

// A date over a Brennix.Uid2.Date message. Setters store only parts within
// their range (month 1 to 12, day 1 to 31, whatever the month, hour 0 to 23,
// minute 0 to 59) and ignore the rest; without a message the date reads 0
// with no time of day and ignores every change.
class PbDate : public PbValue<DateInterface, Brennix::Uid2::Date>
{
public:
    static constexpr unsigned char kMaxMonth = 12;
    static constexpr unsigned char kMaxDay = 31;
    static constexpr unsigned char kMaxHour = 23;
    static constexpr unsigned char kMaxMinute = 59;

    PbDate() = default;
    explicit PbDate(Brennix::Uid2::Date* wrapped);
    PbDate(const PbDate& other) = default;
    ~PbDate() override;

    // By value: the copy is taken before the target changes.
    PbDate& operator=(const PbDate& other);

    unsigned short getYear() const override;
    void setYear(unsigned short year) override;
    unsigned char getMonth() const override;
    void setMonth(unsigned char month) override;
    unsigned char getDay() const override;
    void setDay(unsigned char day) override;
    bool hasHour() const override;
    unsigned char getHour() const override;
    void setHour(unsigned char hour) override;
    bool hasMinute() const override;
    unsigned char getMinute() const override;
    void setMinute(unsigned char minute) override;

    // The date at midnight.
    void set(unsigned short year, unsigned char month, unsigned char day);
    // All five parts, or nothing at all when one is out of range.
    void set(unsigned short year, unsigned char month, unsigned char day, unsigned char hour,
             unsigned char minute);
    // Every part present; false without a message.
    bool isValid() const;

    // Absent hour and minute equal 0.
    bool operator==(const PbDate& other) const;
    bool operator!=(const PbDate& other) const;

private:
    static bool inRange(unsigned char month, unsigned char day, unsigned char hour,
                        unsigned char minute);
};

}  // namespace PbUid2
