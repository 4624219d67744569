#pragma once

#include "edid/FactoryDetailedTimings.h"

#include <cstdint>

// One entry of a legacy factory EDID table with its timings looked up: what
// the legacy builders read, whichever of the two table layouts (the legacy
// generator's or the older EDID model's) it came from.
struct LegacyEdidEntry
{
    static constexpr unsigned kNameSize = 14;
    static constexpr unsigned kTimingCount = 3;
    // A timing index that names no timing.
    static constexpr unsigned char kNoTiming = 255;

    // Bits of flags.
    static constexpr unsigned char kUniversal = 0x01;
    static constexpr unsigned char kDigital = 0x02;
    // svd: the universal list of short video descriptors; hdmiVic: HDMI
    // VICs 1 to 4.
    static constexpr unsigned char kUniversalList = 255;
    static constexpr unsigned char kUniversalHdmiVicCount = 4;
    // Values of audio (the catalogue's CEA_NOAUD, CEA_2CHPCM, CEA_ALLAUD).
    static constexpr unsigned char kNoAudio = 0;
    static constexpr unsigned char kTwoChannelPcm = 1;
    static constexpr unsigned char kAllAudio = 2;
    // Bits of ceaFeatures.
    static constexpr unsigned char kYcbcr444 = 0x01;
    static constexpr unsigned char kYcbcr422 = 0x02;
    static constexpr unsigned char kDeepColor30 = 0x04;
    static constexpr unsigned char kDeepColor36 = 0x08;
    static constexpr unsigned char kDeepColorYcbcr = 0x10;
    static constexpr unsigned char kDviDualLink = 0x20;  // set in no entry
    static constexpr unsigned char k3d = 0x40;

    // The name without its padding (zeros or spaces), at most 13
    // characters, NUL-ended.
    char name[kNameSize];
    // The empty record (pixel clock 0) where the entry names no timing or
    // one beyond its table.
    FactoryDetailedTimings::DetailedTiming_t timings[kTimingCount];
    unsigned char flags;
    unsigned char svd;
    unsigned char hdmiVic;
    unsigned char audio;
    unsigned char ceaFeatures;

    bool isUniversal() const { return (flags & kUniversal) != 0; }
    bool isDigital() const { return (flags & kDigital) != 0; }
    bool hasFeature(unsigned char bit) const { return (ceaFeatures & bit) != 0; }
    bool hasTiming(unsigned i) const { return i < kTimingCount && timings[i].pixelClock != 0; }
    // The HDMI VICs the entry announces (up to 4) and their number.
    unsigned getHdmiVics(unsigned char* vics) const;
    // The largest clock (10 kHz units) among the timings that fit a detailed
    // timing descriptor.
    std::uint16_t getLargestDescriptorClock() const;

    // Fills an entry from a table row. Row is either table layout: a
    // name[kNameSize], timings[kTimingCount], flags, svd, hdmiVic, audio and
    // ceaFeatures; Timing has the fields of DetailedTiming_t.
    template <typename Row, typename Timing>
    static LegacyEdidEntry load(const Row& row, const Timing* timingTable, unsigned timingCount);
    template <typename Timing>
    static FactoryDetailedTimings::DetailedTiming_t toRecord(const Timing& timing);

private:
    void setName(const unsigned char* field);
};

template <typename Timing>
FactoryDetailedTimings::DetailedTiming_t LegacyEdidEntry::toRecord(const Timing& timing)
{
    return {timing.hActive,    timing.hBlank, timing.hFrontPorch, timing.hSyncWidth,
            timing.vActive,    timing.vBlank, timing.vFrontPorch, timing.vSyncWidth,
            timing.pixelClock, timing.flags};
}

template <typename Row, typename Timing>
LegacyEdidEntry LegacyEdidEntry::load(const Row& row, const Timing* timingTable,
                                      unsigned timingCount)
{
    LegacyEdidEntry entry{};
    entry.setName(row.name);
    for (unsigned i = 0; i < kTimingCount; ++i) {
        const unsigned index = row.timings[i];
        entry.timings[i] = timingTable != nullptr && index < timingCount
                               ? toRecord(timingTable[index])
                               : FactoryDetailedTimings::invalid;
    }
    entry.flags = row.flags;
    entry.svd = row.svd;
    entry.hdmiVic = row.hdmiVic;
    entry.audio = row.audio;
    entry.ceaFeatures = row.ceaFeatures;
    return entry;
}
