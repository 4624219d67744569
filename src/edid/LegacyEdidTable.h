#pragma once

#include "edid/LegacyEdidEntry.h"

#include <array>
#include <cstddef>

// A legacy factory EDID table and the timing table its entries index, in one
// of the two row layouts: the built-in tables or rows a caller brings (the
// tests bring their own). Refers to the rows, which must outlive it.
template <typename Row, typename Timing>
class LegacyEdidTable
{
public:
    LegacyEdidTable(const Row* rows, unsigned rowCount, const Timing* timings, unsigned timingCount)
        : rows_(rows),
          rowCount_(rows != nullptr ? rowCount : 0),
          timings_(timings),
          timingCount_(timings != nullptr ? timingCount : 0)
    {}

    unsigned getEntryCount() const { return rowCount_; }
    unsigned getTimingCount() const { return timingCount_; }

    // False for an index beyond the table.
    bool getEntry(unsigned index, LegacyEdidEntry* entry) const
    {
        if (index >= rowCount_ || entry == nullptr) {
            return false;
        }
        *entry = LegacyEdidEntry::load(rows_[index], timings_, timingCount_);
        return true;
    }

    // The empty record beyond the table.
    FactoryDetailedTimings::DetailedTiming_t getTiming(unsigned index) const
    {
        return index < timingCount_ ? LegacyEdidEntry::toRecord(timings_[index])
                                    : FactoryDetailedTimings::invalid;
    }

private:
    const Row* rows_;
    unsigned rowCount_;
    const Timing* timings_;
    unsigned timingCount_;
};

// count copies of one row, for built-in tables whose rows are all alike.
template <typename Row, std::size_t count>
constexpr std::array<Row, count> repeatLegacyRow(const Row& row)
{
    std::array<Row, count> rows{};
    for (Row& each : rows) {
        each = row;
    }
    return rows;
}
