#include "edid/LegacyFactoryEdidTables.h"

namespace {

constexpr unsigned char kNoLegacyTiming = LegacyEdidEntry::kNoTiming;

// An entry without name and first timing: getFactoryEdid refuses it.
constexpr LegacyFactoryEdidTables::FactoryEdid_t kEmptyLegacyEntry = {
    {}, {kNoLegacyTiming, kNoLegacyTiming, kNoLegacyTiming}, 0, 0, 0, LegacyEdidEntry::kNoAudio, 0};

}  // namespace

const std::array<LegacyFactoryEdidTables::FactoryEdid_t,
                 LegacyFactoryEdidTables::LegacyFactoryEdidCount>
    LegacyFactoryEdidTables::LegacyFactoryEdids =
        repeatLegacyRow<FactoryEdid_t, LegacyFactoryEdidCount>(kEmptyLegacyEntry);

// Empty records (pixel clock 0): no timing generator writes one.
const std::array<LegacyFactoryEdidTables::DetailedTiming_t,
                 LegacyFactoryEdidTables::DetailedTimingCount>
    LegacyFactoryEdidTables::DetailedTimings = {};
