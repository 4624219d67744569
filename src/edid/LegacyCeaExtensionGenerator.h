#pragma once

#include "edid/CeaExtension.h"
#include "edid/CeaExtensionGenerator.h"
#include "edid/LegacyFactoryEdidTables.h"

// Builds the CEA-861 block of a legacy factory image: the header flags, one
// short video descriptor or the universal list, the audio the entry names,
// every speaker, and an HDMI vendor block with the entry's HDMI VICs, 3D
// and deep colour. No detailed timings go into the block.
class LegacyCeaExtensionGenerator
{
public:
    // The current generator's tables: the same bytes.
    static constexpr const unsigned char (&CeaSvdAll)[28] = CeaExtensionGenerator::CeaSvdAll;
    static constexpr const CeaShortAudioDescriptor::AudioDescriptor_t (&CEA_audio_all)[10] =
        CeaExtensionGenerator::CEA_audio_all;
    static constexpr const CeaShortAudioDescriptor::AudioDescriptor_t (&CEA_audio_2chpcm)[1] =
        CeaExtensionGenerator::CEA_audio_2chpcm;

    // Over the built-in tables.
    LegacyCeaExtensionGenerator();
    explicit LegacyCeaExtensionGenerator(LegacyFactoryEdidTables::Table table);

    // False, writing nothing, for an index beyond the table (above 116 in
    // the built-in one) and for an entry without short video descriptor,
    // which has no CEA block.
    bool getFactoryCeaExtension(CeaExtension* cea, unsigned index) const;
    static bool getFactoryCeaExtension(CeaExtension* cea, const LegacyEdidEntry& entry);

private:
    LegacyFactoryEdidTables::Table table_;
};
