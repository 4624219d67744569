/*
 * Exercises a calendar date whose parts are stored in a message that the value owns or wraps.
 * Single setters check their own part, while the combined set checks every part before it stores
 * one. Presence matters for validity but not for equality, because an absent part reads as zero.
 * Assignment replaces the target's parts, except when the source has no message.
 */
#include "identity/PbDate.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using PbUid2::PbDate;

// One row applies a setter and reads one part back. A refused value shows as the starting part, an
// accepted one as itself.
struct PartCase
{
    const char* what;
    std::function<void(PbDate&)> set;
    std::function<unsigned(const PbDate&)> get;
    unsigned expected;
};

// Starting from 2020-02-03 04:05.
TEST(PbDate, PartsOutsideTheirRangeAreIgnored)
{
    const PartCase cases[] = {
        {"month 0", [](PbDate& d) { d.setMonth(0); }, [](const PbDate& d) { return d.getMonth(); },
         2},
        {"month 13", [](PbDate& d) { d.setMonth(13); },
         [](const PbDate& d) { return d.getMonth(); }, 2},
        {"month 12", [](PbDate& d) { d.setMonth(12); },
         [](const PbDate& d) { return d.getMonth(); }, 12},
        {"day 0", [](PbDate& d) { d.setDay(0); }, [](const PbDate& d) { return d.getDay(); }, 3},
        {"day 32", [](PbDate& d) { d.setDay(32); }, [](const PbDate& d) { return d.getDay(); }, 3},
        {"day 31 in February", [](PbDate& d) { d.setDay(31); },
         [](const PbDate& d) { return d.getDay(); }, 31},
        {"hour 24", [](PbDate& d) { d.setHour(24); }, [](const PbDate& d) { return d.getHour(); },
         4},
        {"hour 0", [](PbDate& d) { d.setHour(0); }, [](const PbDate& d) { return d.getHour(); }, 0},
        {"minute 60", [](PbDate& d) { d.setMinute(60); },
         [](const PbDate& d) { return d.getMinute(); }, 5},
        {"minute 59", [](PbDate& d) { d.setMinute(59); },
         [](const PbDate& d) { return d.getMinute(); }, 59},
        {"year 65535", [](PbDate& d) { d.setYear(65535); },
         [](const PbDate& d) { return d.getYear(); }, 65535},
    };
    // Each row gets a fresh date, so an accepted change cannot leak into the next row. Day 31 is
    // accepted although the month is February: the day setter tests 1 to 31 without looking at the
    // month.
    for (const PartCase& c : cases) {
        PbDate date;
        date.set(2020, 2, 3, 4, 5);
        c.set(date);
        EXPECT_EQ(c.get(date), c.expected) << c.what;
    }
}

TEST(PbDate, SetStoresAllOrNothing)
{
    PbDate date;
    date.setYear(1999);
    // The year 2020 is fine by itself, but month 13 refuses the whole call, so 1999 survives and
    // the month still reads 0.
    date.set(2020, 13, 1, 0, 0);
    EXPECT_EQ(date.getYear(), 1999);
    EXPECT_EQ(date.getMonth(), 0);
    EXPECT_FALSE(date.isValid());
    date.set(2020, 1, 1, 0, 60);
    EXPECT_EQ(date.getYear(), 1999);

    // Leaving out the time stores hour 0 and minute 0 as present parts, which is what makes this
    // date valid.
    date.set(2020, 2, 3);
    EXPECT_EQ(date.getYear(), 2020);
    EXPECT_TRUE(date.hasHour());
    EXPECT_TRUE(date.hasMinute());
    EXPECT_EQ(date.getHour(), 0);
    EXPECT_TRUE(date.isValid());
}

TEST(PbDate, ValidOnlyWithEveryPartPresent)
{
    Brennix::Uid2::Date message;
    PbDate date(&message);
    date.setYear(2020);
    date.setMonth(2);
    date.setDay(3);
    date.setHour(4);
    EXPECT_FALSE(date.isValid());
    date.setMinute(5);
    EXPECT_TRUE(date.isValid());
    EXPECT_FALSE(PbDate(nullptr).isValid());
}

TEST(PbDate, WithoutAMessageItReadsZeroAndIgnoresChanges)
{
    PbDate none(nullptr);
    none.set(2020, 2, 3, 4, 5);
    none.setYear(1);
    EXPECT_EQ(none.getYear(), 0);
    EXPECT_FALSE(none.hasHour());
    EXPECT_TRUE(none == PbDate());
    PbDate owning;
    owning.set(2020, 2, 3);
    // The source has no message to copy from, so the target keeps its date and is not cleared.
    owning = none;
    EXPECT_EQ(owning.getYear(), 2020);
}

TEST(PbDate, AnAbsentTimeOfDayEqualsMidnight)
{
    PbDate day;
    day.setYear(2020);
    day.setMonth(2);
    day.setDay(3);
    PbDate midnight;
    midnight.set(2020, 2, 3);
    // The missing hour and minute read as 0, just like the stored ones, so presence alone does not
    // make two dates differ.
    EXPECT_TRUE(day == midnight);
    midnight.setMinute(1);
    EXPECT_TRUE(day != midnight);
}

TEST(PbDate, AssignmentCopiesTheWholeDate)
{
    Brennix::Uid2::Date message;
    PbDate view(&message);
    view.set(2020, 2, 3, 4, 5);
    PbDate yearOnly;
    yearOnly.setYear(2024);
    view = yearOnly;
    EXPECT_EQ(message.year(), 2024u);
    // Month and hour were set in the target but absent in the source. They must disappear, as a
    // merge would leave a mix of both dates.
    EXPECT_FALSE(message.has_month());
    EXPECT_FALSE(message.has_hour());
    const PbDate& same = view;
    // Self-assignment must not clear the message before copying from it.
    view = same;
    EXPECT_EQ(message.year(), 2024u);
}

}  // namespace
