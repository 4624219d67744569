#pragma once

#include "edid/CeaExtension.h"
#include "edid/CeaShortAudioDescriptor.h"
#include "edid/FactoryEdidDescriptors.h"

// Builds the CEA-861 block of a factory image from a feature word and a
// timing list: header flags, video, audio, speaker, HDMI and HDMI Forum
// blocks, the 4:2:0 blocks, the format preference, HDR and colorimetry,
// then the detailed timings the base block has no room for. A data block
// or timing that does not fit is left out.
class CeaExtensionGenerator
{
public:
    using TimingAndColorspace_t = FactoryEdidDescriptors::TimingAndColorspace_t;

    // Short video descriptors of the universal classes, as stored.
    static const unsigned char CeaSvdAll[28];
    static const unsigned char CeaSvdUhdAll[13];
    static const unsigned char CeaSvd4kAll[18];
    static const CeaShortAudioDescriptor::AudioDescriptor_t CEA_audio_all[10];
    static const CeaShortAudioDescriptor::AudioDescriptor_t CEA_audio_2chpcm[1];

    bool getFactoryCeaExtension(CeaExtension* cea, FactoryEdidFeatures features,
                                const TimingAndColorspace_t* timings) const;
    // False above the last catalogue entry.
    bool getFactoryCeaExtension(CeaExtension* cea,
                                FactoryEdidDescriptors::FactoryEdid_t edid) const;
};
