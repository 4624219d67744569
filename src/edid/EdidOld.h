#pragma once

#include "edid/LegacyEdidEntry.h"
#include "edid/LegacyEdidTable.h"

#include <array>
#include <cstdint>

// The older EDID model: 256-byte images (a base block and one extension),
// its own factory table of 119 entries and 71 timings, the CEA block it
// writes byte by byte, and the helpers of its time (EDID numbers, a hex
// dump). Beside the current model; nothing in the daemon uses it. Its base
// blocks are the legacy generator's.
class EdidOld
{
public:
    // 20 bytes: the legacy generator's 19-byte record and a zero byte.
    struct DetailedTiming_t
    {
        std::uint16_t pixelClock;  // 10 kHz units; 0 marks the empty record
        std::uint16_t hActive;
        std::uint16_t hBlank;
        std::uint16_t hFrontPorch;
        std::uint16_t hSyncWidth;
        std::uint16_t vActive;
        std::uint16_t vBlank;
        std::uint16_t vFrontPorch;
        std::uint16_t vSyncWidth;
        std::uint8_t flags;
        std::uint8_t reserved;
    };
    static_assert(sizeof(DetailedTiming_t) == 20, "the older timing layout");

    // 24 bytes: the legacy generator's entry (the name padded with spaces)
    // and two zero bytes.
    struct FactoryEdid_t
    {
        unsigned char name[LegacyEdidEntry::kNameSize];
        unsigned char timings[LegacyEdidEntry::kTimingCount];
        unsigned char flags;
        unsigned char svd;
        unsigned char hdmiVic;
        unsigned char audio;
        unsigned char ceaFeatures;
        unsigned char reserved[2];
    };
    static_assert(sizeof(FactoryEdid_t) == 24, "the older entry layout");

    using Table = LegacyEdidTable<FactoryEdid_t, DetailedTiming_t>;

    struct FactoryEdidList
    {
        static constexpr unsigned char edidHeader[8] = {0x00, 0xFF, 0xFF, 0xFF,
                                                        0xFF, 0xFF, 0xFF, 0x00};
        static constexpr unsigned edidLength = 256;
    };

    // What compress keeps: the blocks the image counts, 128 or 256 bytes
    // (0 for an invalid image), and zeros behind them.
    struct CompressedEdid_t
    {
        std::uint16_t length;
        unsigned char data[FactoryEdidList::edidLength];
    };

    // What parseCEA reads of a CEA block.
    struct DisplayCapabilities
    {
        bool basicAudio;
        bool ycbcr444;
        bool ycbcr422;
        bool hdmi;  // an HDMI vendor-specific block
        bool deepColor30;
        bool deepColor36;
        bool deepColor48;
        bool deepColorYcbcr;
        // CeaShortAudioDescriptor::SampleRate_t bits of every linear PCM
        // descriptor.
        unsigned char lpcmSampleRates;
    };

    class EdidData;

    static constexpr unsigned kFactoryEdidCount = 119;
    static constexpr unsigned kDetailedTimingCount = 71;
    // Rows not known here: every entry is without a first timing.
    static const std::array<FactoryEdid_t, kFactoryEdidCount> Factory_Edids;
    static const std::array<DetailedTiming_t, kDetailedTimingCount> Detailed_Timings;
    static Table builtIn()
    {
        return Table(Factory_Edids.data(), kFactoryEdidCount, Detailed_Timings.data(),
                     kDetailedTimingCount);
    }

    // The kinds in getEdidNumber's result (kind << 8 | number).
    enum EdidKind_t : unsigned { kindE = 1, kindD = 2, kindF = 3, kindU = 4 };
    static constexpr unsigned kLastEdidNumber = 119;
    static constexpr unsigned kLastUserEdidNumber = 100;
    // PrintEDID writes "%2.2x " for each of the 256 bytes and a NUL.
    static constexpr unsigned kPrintSize = 3 * FactoryEdidList::edidLength + 1;

    // Clears the 256 bytes and writes the factory image of number n (entry
    // n - 1). False, the image left clear, for 0, a number beyond the table
    // and an entry without a first timing that fits a detailed timing.
    static bool getFactoryEdid(unsigned char number, unsigned char* image);
    static bool getFactoryEdid(unsigned char number, unsigned char* image, const Table& table);
    // The 128-byte CEA block of entry index; false, writing nothing, for an
    // index beyond the table and an entry without short video descriptor.
    static bool buildCEA(unsigned char* block, unsigned char index);
    static bool buildCEA(unsigned char* block, unsigned char index, const Table& table);
    static bool buildCEA(unsigned char* block, const LegacyEdidEntry& entry);
    // The 18 bytes of a detailed timing descriptor; false, writing nothing,
    // for the empty record and one too large for a descriptor.
    static bool detailedTimingToRaw(const DetailedTiming_t* timing, unsigned char* descriptor);
    // text holds kPrintSize bytes.
    static void PrintEDID(const EdidData* edid, char* text);
    // "F12", "u100": the kind and number, (kind << 8) | number; 0 for any
    // other text and for numbers beyond the kind's last.
    static unsigned getEdidNumber(const char* text);
};
