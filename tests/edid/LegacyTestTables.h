#pragma once

// Legacy factory EDID rows the tests bring, in both table layouts: the
// built-in tables hold no row the generators would build from.

#include "edid/EdidOld.h"
#include "edid/LegacyFactoryEdidTables.h"

#include <array>
#include <cstring>

namespace legacy_test {

using LegacyRow = LegacyFactoryEdidTables::FactoryEdid_t;
using LegacyTiming = LegacyFactoryEdidTables::DetailedTiming_t;

constexpr unsigned char kBxr[] = {'B', 'X', 'R'};
constexpr unsigned char kNo = LegacyEdidEntry::kNoTiming;

constexpr unsigned kTimingCount = 6;
constexpr unsigned kRowCount = 11;

// Timing indices.
enum : unsigned char {
    t1080p60 = 0,
    t720p60 = 1,
    t640x480p60 = 2,
    t2160p30 = 3,
    tEmpty = 4,
    tTooWide = 5,  // 4096 pixels: no descriptor holds it
};

// Clock (10 kHz), horizontal active/blank/front/sync, vertical the same,
// flags.
inline const std::array<LegacyTiming, kTimingCount> kTimings = {{
    {14850, 1920, 280, 88, 44, 1080, 45, 4, 5, 0x1A},
    {7425, 1280, 370, 110, 40, 720, 30, 5, 5, 0x1A},
    {2518, 640, 160, 16, 96, 480, 45, 10, 2, 0x02},
    {29700, 3840, 560, 176, 88, 2160, 90, 8, 10, 0x1A},
    {},
    {59400, 4096, 304, 88, 88, 2160, 90, 8, 10, 0x1A},
}};

// Entry indices.
enum : unsigned char {
    eHdmi = 0,       // native VIC 16, two-channel PCM, 4:4:4 and 4:2:2
    eUniversal = 1,  // the universal list, every audio format, deep colour
    eDvi = 2,        // no short video descriptor: no CEA block
    eAnalog = 3,
    e3d = 4,           // 720p60 in 3D
    eHdmiVic = 5,      // 2160p30 with HDMI VIC 1, 1080p60 beside it
    eUniversal4k = 6,  // HDMI VICs 1-4 and 3D
    eNoTiming = 7,
    eEmptyTiming = 8,
    eTooWideTiming = 9,
    eTimingBeyondTable = 10,
};

// Name, timings, flags (1 universal, 2 digital), short video descriptor,
// HDMI VIC, audio, CEA features.
inline const std::array<LegacyRow, kRowCount> kRows = {{
    {"H1080p60", {t1080p60, kNo, kNo}, 0x02, 0x90, 0, 1, 0x03},
    {"Univ_HDMI", {t1080p60, t720p60, kNo}, 0x03, 255, 0, 2, 0x1F},
    {"D1080p60", {t1080p60, kNo, kNo}, 0x02, 0, 0, 0, 0},
    {"A640x480p60", {t640x480p60, kNo, kNo}, 0x00, 0, 0, 0, 0},
    {"H720p60_3D", {t720p60, kNo, kNo}, 0x02, 0x84, 0, 1, 0x43},
    {"H2160p30", {t2160p30, t1080p60, kNo}, 0x02, 95, 1, 1, 0x03},
    {"Univ_4k", {t2160p30, t1080p60, t720p60}, 0x03, 255, 255, 2, 0x43},
    {"NoTiming", {kNo, kNo, kNo}, 0x02, 0x90, 0, 1, 0x03},
    {"EmptyTiming", {tEmpty, kNo, kNo}, 0x02, 0x90, 0, 1, 0x03},
    {"TooWide", {tTooWide, kNo, kNo}, 0x02, 0x90, 0, 1, 0x03},
    {"BeyondTable", {40, kNo, kNo}, 0x02, 0x90, 0, 1, 0x03},
}};

inline LegacyFactoryEdidTables::Table legacyTable()
{
    return LegacyFactoryEdidTables::Table(kRows.data(), kRowCount, kTimings.data(), kTimingCount);
}

// The same rows in the older model's layout: names padded with spaces.
struct OldRows
{
    std::array<EdidOld::FactoryEdid_t, kRowCount> rows{};
    std::array<EdidOld::DetailedTiming_t, kTimingCount> timings{};

    OldRows()
    {
        for (unsigned i = 0; i < kRowCount; ++i) {
            const LegacyRow& from = kRows[i];
            EdidOld::FactoryEdid_t& to = rows[i];
            std::memset(to.name, ' ', sizeof(to.name));
            std::memcpy(to.name, from.name,
                        strnlen(reinterpret_cast<const char*>(from.name), sizeof(from.name)));
            std::memcpy(to.timings, from.timings, sizeof(to.timings));
            to.flags = from.flags;
            to.svd = from.svd;
            to.hdmiVic = from.hdmiVic;
            to.audio = from.audio;
            to.ceaFeatures = from.ceaFeatures;
        }
        for (unsigned i = 0; i < kTimingCount; ++i) {
            const LegacyTiming& from = kTimings[i];
            timings[i] = {from.pixelClock,
                          from.hActive,
                          from.hBlank,
                          from.hFrontPorch,
                          from.hSyncWidth,
                          from.vActive,
                          from.vBlank,
                          from.vFrontPorch,
                          from.vSyncWidth,
                          from.flags,
                          0};
        }
    }

    EdidOld::Table table() const
    {
        return EdidOld::Table(rows.data(), kRowCount, timings.data(), kTimingCount);
    }
};

}  // namespace legacy_test
