/*
 * Condenses an EDID image into one word of capability flags. The checks narrow step by step: a bad
 * header or checksum gives 0, an image without a CEA extension gives the valid bit alone, and the
 * deep colour and AI bits need a valid HDMI vendor block header. Sample rates are merged over the
 * descriptors of the audio blocks.
 */
#include "edid/DisplayCapsExtractor.h"

#include "edid/CeaExtension.h"

namespace {

using Hdmi = CeaHdmiVendorSpecificDataBlock;

constexpr unsigned kSampleRateMask = 0x7F;

std::uint32_t sampleRates(const CeaExtension& cea)
{
    std::uint32_t rates = 0;
    const unsigned blocks = cea.getDataBlockCount(CeaDataBlockBase::audio);
    for (unsigned b = 0; b < blocks; ++b) {
        const CeaAudioDataBlock audio = cea.getAudioDataBlock(b);
        for (unsigned i = 0; i < audio.getDescriptorCount(); ++i) {
            // Bit 7 is masked off, since the later shift by 8 would carry it into bit 15, outside
            // the rate field.
            rates |= audio.getDescriptor(i).getData()[1] & kSampleRateMask;
        }
    }
    // Rates of 32, 44 and 48 kHz, mask 0x07, become 0x0700.
    return rates << DisplayCapsExtractor::kSampleRateShift;
}

std::uint32_t flagIf(bool condition, std::uint32_t flag)
{
    return condition ? flag : 0u;
}

}  // namespace

std::uint32_t DisplayCapsExtractor::extract(Edid edid)
{
    if (!edid.isHeaderAndChecksumValid()) {
        return 0;
    }
    std::uint32_t caps = kValid;
    if (!edid.hasCeaExtension()) {
        return caps;
    }
    const CeaExtension cea(edid.getExtensionData());
    caps |= flagIf(cea.isYCrCb444Supported(), kYCbCr444);
    caps |= flagIf(cea.isYCrCb422Supported(), kYCbCr422);
    caps |= flagIf(cea.getRevision() > 2, kCeaRevisionAbove2);
    caps |= flagIf(cea.isBasicAudioSupported(), kBasicAudio);
    const Hdmi hdmi = cea.getHdmiVendorSpecificDataBlock(0);
    if (hdmi.isHeaderValid()) {
        caps |= flagIf(hdmi.isColorDepthSupported(Hdmi::depth30), kDeepColor30);
        caps |= flagIf(hdmi.isColorDepthSupported(Hdmi::depth36), kDeepColor36);
        caps |= flagIf(hdmi.isYuvDeepColorSupported(), kDeepColorY444);
        caps |= flagIf(hdmi.isAiSupported(), kSupportsAi);
        caps |= flagIf(hdmi.isColorDepthSupported(Hdmi::depth48), kDeepColor48);
    }
    return caps | sampleRates(cea);
}
