#pragma once

#include "edid/CeaExtension.h"
#include "edid/CeaShortAudioDescriptor.h"
#include "edid/FactoryEdidDescriptors.h"

#include <cstdint>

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

    // The pieces the legacy generator builds its CEA blocks from.
    // ceaAudio is one of FactoryEdidFeatures::CEA_NOAUD, CEA_2CHPCM and
    // CEA_ALLAUD; without audio no audio block is added.
    static void appendAudioDataBlock(CeaExtension* cea, unsigned char ceaAudio);
    // FL/FR for two-channel PCM, seven speaker pairs for all formats, else none.
    static void appendSpeakerAllocationDataBlock(CeaExtension* cea, unsigned char ceaAudio);
    struct HdmiBlock_t
    {
        bool hdmiVideo;
        bool support3d;  // frame packing for the first short video descriptor
        bool deepColor30;
        bool deepColor36;
        bool deepColorYcbcr;
        const unsigned char* vics;
        unsigned vicCount;
        std::uint16_t maxTmdsClockMhz;
    };
    // Physical address 1.0.0.0, AI, no latency fields, one extra 3D byte.
    static void appendHdmiVendorSpecificDataBlock(CeaExtension* cea, const HdmiBlock_t& hdmi);
    // 300 MHz with HDMI VICs or a pixel clock (10 kHz units) above single
    // link; else 225 MHz with 36-bit, 200 MHz with 30-bit deep colour, 165 MHz.
    static std::uint16_t getMaxTmdsClockMhz(unsigned hdmiVicCount, std::uint16_t largestPixelClock,
                                            bool deepColor30, bool deepColor36);
};
