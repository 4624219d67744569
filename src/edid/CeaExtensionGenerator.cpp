/*
 * Builds a complete CEA extension from a feature set and a timing list ended by kNoTiming.
 * getFactoryCeaExtension() clears the block, writes the header flags, appends the data blocks,
 * closes their area, puts detailed timings into what is left and computes the checksum, in that
 * order. Space goes to whoever comes first: blocks and timings that find no room are dropped
 * without an error, so the order of the append calls is a ranking. Entries that are 4:2:0 only
 * stay out of the ordinary video block and the detailed timings and get a block of their own.
 */
#include "edid/CeaExtensionGenerator.h"

#include "edid/CeaColorimetryDataBlock.h"
#include "edid/CeaHdrStaticMetadataDataBlock.h"
#include "edid/CeaVideoFormatPreferenceDataBlock.h"
#include "edid/CeaYCbCr420CapabilityMapDataBlock.h"
#include "edid/CeaYCbCr420VideoDataBlock.h"
#include "edid/DetailedTimingGenerator.h"

#include <algorithm>
#include <cstdint>

// Each descriptor takes one byte and a header can count 31, so these 28 fit into one block. Their
// positions matter, because append420Map() refers to descriptors by position.
const unsigned char CeaExtensionGenerator::CeaSvdAll[28] = {
    0x90, 0x84, 0x83, 0x01, 0x12, 0x13, 0x07, 0x14, 0x05, 0x20, 0x21, 0x22, 0x1F, 0x09,
    0x0B, 0x0D, 0x0F, 0x16, 0x18, 0x1A, 0x1C, 0x1E, 0x24, 0x26, 0x2E, 0x2F, 0x31, 0x33};
const unsigned char CeaExtensionGenerator::CeaSvdUhdAll[13] = {97,  96,  95,  94,  93,  92, 91,
                                                               107, 106, 105, 104, 103, 22};
const unsigned char CeaExtensionGenerator::CeaSvd4kAll[18] = {
    102, 101, 100, 99, 98, 97, 96, 95, 94, 93, 92, 91, 107, 106, 105, 104, 103, 22};
// Ten descriptors of three bytes make 30 content bytes; an eleventh would exceed the 31 a header
// can describe.
const CeaShortAudioDescriptor::AudioDescriptor_t CeaExtensionGenerator::CEA_audio_all[10] = {
    {{0x09, 0x7F, 0x07}}, {{0x0F, 0x7F, 0x07}}, {{0x17, 0x7F, 0xFF}}, {{0x3F, 0x7F, 0xFF}},
    {{0x37, 0x7F, 0xFF}}, {{0x57, 0x7F, 0x00}}, {{0x5F, 0x7F, 0x01}}, {{0x67, 0x7F, 0x00}},
    {{0x6F, 0x7F, 0x00}}, {{0x77, 0x7F, 0x00}}};
const CeaShortAudioDescriptor::AudioDescriptor_t CeaExtensionGenerator::CEA_audio_2chpcm[1] = {
    {{0x09, 0x07, 0x07}}};

namespace {

using Timings = FactoryDetailedTimings;
using Features = FactoryEdidFeatures;
using Entry = FactoryEdidDescriptors::TimingAndColorspace_t;
using Hdmi = CeaHdmiVendorSpecificDataBlock;

constexpr std::uint16_t kCecAddress = 0x1000;  // 1.0.0.0
constexpr std::uint16_t kForumCharacterRateMhz = 600;
// This is 165 MHz. getMaxTmdsClockMhz() compares with >, so a clock of exactly this value stays in
// the lower cases.
constexpr std::uint16_t kSingleLinkClock = 16500;  // 10 kHz units
constexpr unsigned kBaseBlockTimings = 2;
constexpr unsigned kUniversal4kHdmiVics = 4;

// Calls visit(position, entry) for each entry of a list ended by timing 255.
template <typename Visit>
void forEach(const Entry* list, Visit visit)
{
    // The list must not be null and needs its terminator, the only thing that stops the loop. i
    // counts entries the visitor ignores too, since the filtering is done there.
    for (unsigned i = 0; list[i].timing != Timings::kNoTiming; ++i) {
        visit(i, list[i]);
    }
}

bool isEligible(const Entry& entry)
{
    return entry.colorspace != FactoryEdidDescriptors::kOnly420;
}

bool hasDescriptorForm(const Entry& entry)
{
    return Timings::getDetailedTiming(entry.timing)->pixelClock != 0;
}

// Builds a data block in a scratch buffer of the largest block size and
// appends it; a block that does not fit is left out.
template <typename Build>
void append(CeaExtension* cea, Build build)
{
    // The view that build returns points into this buffer, so the copy in addDataBlock() has to
    // happen before the function ends.
    unsigned char scratch[CeaDataBlockBase::kMaxSize] = {};
    cea->addDataBlock(build(scratch));
}

void writeHeader(CeaExtension* cea, Features features, const Entry* list)
{
    cea->setUnderscanItByDefault(true);
    cea->setBasicAudioSupport(true);
    cea->setYCrCb444Support(features.ycbcr444());
    cea->setYCrCb422Support(features.ycbcr422());
    // The terminator test comes first so that an empty list never has its end marker looked up as
    // a timing. One native timing is announced only if the first entry can have a detailed timing.
    const bool nativeFirst =
        list[0].timing != Timings::kNoTiming && isEligible(list[0]) && hasDescriptorForm(list[0]);
    cea->setNativeFormatCount(nativeFirst ? 1 : 0);
}

// The fixed list of a universal class; null for the entry's own list.
const unsigned char* universalSvds(Features features, unsigned* count)
{
    switch (features.universal()) {
        case Features::UNIV_UHD60:
            *count = sizeof(CeaExtensionGenerator::CeaSvdUhdAll);
            return CeaExtensionGenerator::CeaSvdUhdAll;
        case Features::UNIV_4K60:
            *count = sizeof(CeaExtensionGenerator::CeaSvd4kAll);
            return CeaExtensionGenerator::CeaSvd4kAll;
        case Features::UNIV_HD:
        case Features::UNIV_4K:
            *count = sizeof(CeaExtensionGenerator::CeaSvdAll);
            return CeaExtensionGenerator::CeaSvdAll;
        default:
            *count = 0;
            return nullptr;
    }
}

void appendVideo(CeaExtension* cea, Features features, const Entry* list)
{
    append(cea, [&](unsigned char* scratch) {
        CeaVideoDataBlock video(scratch);
        video.initialize();
        unsigned count = 0;
        // For a universal class the fixed list replaces the entries, and the timing list has no
        // influence on this block.
        if (const unsigned char* svds = universalSvds(features, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                video.addVideoDescriptor(CeaShortVideoDescriptor(svds[i]));
            }
            return video.getBase();
        }
        forEach(list, [&](unsigned i, const Entry& entry) {
            const CeaVic_t vic = Timings::getVic(entry.timing);
            // VIC 0 means the timing has none. The second argument is true only for list position
            // 0: if that entry is skipped, the next one does not inherit it.
            if (isEligible(entry) && vic != 0) {
                video.addVideoDescriptor(CeaShortVideoDescriptor(vic, i == 0));
            }
        });
        // With no usable entry, VIC 1 (640x480p) keeps the block from being empty.
        if (video.getVideoDescriptorCount() == 0) {
            video.addVideoDescriptor(CeaShortVideoDescriptor(1, false));
        }
        return video.getBase();
    });
}

void appendHdmi(CeaExtension* cea, Features features, const Entry* list)
{
    const bool universal4k = features.universal() == Features::UNIV_4K;
    unsigned char vics[Hdmi::kMaxVicCount] = {};
    unsigned listVics = 0;
    std::uint16_t largestClock = 0;
    forEach(list, [&](unsigned, const Entry& entry) {
        const unsigned char hdmiVic = Timings::getHdmiVic(entry.timing);
        if (hdmiVic != 0) {
            // listVics goes on counting when the array is full, so it may exceed kMaxVicCount; the
            // limit is applied again where vicCount is set.
            if (listVics < Hdmi::kMaxVicCount) {
                vics[listVics] = hdmiVic;
            }
            ++listVics;
        }
        largestClock = std::max(largestClock, Timings::getDetailedTiming(entry.timing)->pixelClock);
    });
    // Overwrites what the list gave: this class announces HDMI VICs 1 to 4, whatever its entries
    // are.
    if (universal4k) {
        for (unsigned i = 0; i < kUniversal4kHdmiVics; ++i) {
            vics[i] = static_cast<unsigned char>(i + 1);
        }
    }
    // k is the number of VICs on offer, written the number that goes into the block. A UNIV_UHD60
    // list with two HDMI VICs has k = 2 and written = 0: no VICs are stored, yet hdmiVideo is set
    // and the clock becomes 300.
    const unsigned k = universal4k ? kUniversal4kHdmiVics : listVics;
    // The other universal classes have no room left for HDMI VICs.
    const unsigned written = universal4k ? k : (features.isUniversal() ? 0u : k);
    CeaExtensionGenerator::HdmiBlock_t block = {};
    block.hdmiVideo = features.support3d() || k > 0;
    block.support3d = features.support3d();
    block.deepColor30 = features.deepColor30();
    block.deepColor36 = features.deepColor36();
    block.deepColorYcbcr = features.deepColorYcbcr();
    block.vics = vics;
    block.vicCount = std::min<unsigned>(written, Hdmi::kMaxVicCount);
    block.maxTmdsClockMhz = CeaExtensionGenerator::getMaxTmdsClockMhz(
        k, largestClock, features.deepColor30(), features.deepColor36());
    CeaExtensionGenerator::appendHdmiVendorSpecificDataBlock(cea, block);
}

void appendHdmiForum(CeaExtension* cea, Features features)
{
    using Forum = CeaHdmiForumVendorSpecificDataBlock;
    append(cea, [&](unsigned char* scratch) {
        Forum forum(scratch);
        forum.initialize(true, false, kForumCharacterRateMhz);
        if (features.deepColorYcbcr()) {
            forum.setDc420Support(Forum::depth30, features.deepColor30());
            forum.setDc420Support(Forum::depth36, features.deepColor36());
        }
        return forum.getBase();
    });
}

void append420Video(CeaExtension* cea, const Entry* list)
{
    // This does not use append(), which would add the block even with no descriptor in it.
    unsigned char scratch[CeaDataBlockBase::kMaxSize] = {};
    CeaYCbCr420VideoDataBlock video(scratch);
    video.initialize();
    unsigned count = 0;
    forEach(list, [&](unsigned i, const Entry& entry) {
        const CeaVic_t vic = Timings::getVic(entry.timing);
        if (entry.colorspace == FactoryEdidDescriptors::kOnly420 && vic != 0 &&
            video.addVideoDescriptor(CeaShortVideoDescriptor(vic, i == 0))) {
            ++count;
        }
    });
    if (count > 0) {
        cea->addDataBlock(video.getBase());
    }
}

// Bit i stands for short video descriptor i; the entries of a universal
// list line up with the head of its fixed descriptor list.
void append420Map(CeaExtension* cea, const Entry* list)
{
    unsigned char scratch[CeaDataBlockBase::kMaxSize] = {};
    CeaYCbCr420CapabilityMapDataBlock map(scratch);
    map.initialize();
    bool any = false;
    forEach(list, [&](unsigned i, const Entry& entry) {
        if (entry.colorspace == FactoryEdidDescriptors::kAlso420 &&
            Timings::getVic(entry.timing) != 0) {
            map.setYCbCr420SupportForVicIdx(i, true);
            any = true;
        }
    });
    // In CEA-861 a capability map without any bitmap bytes declares 4:2:0 for all descriptors, so
    // the map is added only once a bit was set.
    if (any) {
        cea->addDataBlock(map.getBase());
    }
}

// A timing with a VIC is named by it; one without is referred to by the
// number of its detailed timing, counted over the entries that get one.
void appendPreference(CeaExtension* cea, const Entry* list)
{
    append(cea, [&](unsigned char* scratch) {
        CeaVideoFormatPreferenceDataBlock preference(scratch);
        preference.initialize();
        unsigned dtdNumber = 0;
        forEach(list, [&](unsigned, const Entry& entry) {
            const bool withDtd = isEligible(entry) && hasDescriptorForm(entry);
            // Entries with a VIC advance the number too if they have a detailed timing. With A
            // (VIC and descriptor) followed by B (descriptor only), A is added by its VIC and B as
            // detailed timing 2.
            dtdNumber += withDtd ? 1u : 0u;
            const CeaVic_t vic = Timings::getVic(entry.timing);
            if (vic != 0) {
                preference.addNextPreferredVic(vic);
            } else if (withDtd && dtdNumber <= CeaVideoFormatPreferenceDataBlock::kLastAddableDtd) {
                preference.addNextPreferredDtd(static_cast<unsigned char>(dtdNumber));
            }
        });
        return preference.getBase();
    });
}

void appendHdr(CeaExtension* cea)
{
    append(cea, [](unsigned char* scratch) {
        CeaHdrStaticMetadataDataBlock hdr(scratch);
        hdr.initialize(0);
        hdr.setEotfSupport(CeaHdrStaticMetadataDataBlock::traditionalGammaSdr, true);
        hdr.setEotfSupport(CeaHdrStaticMetadataDataBlock::smpteSt2084, true);
        hdr.setStaticMetadataType1Support(true);
        return hdr.getBase();
    });
    append(cea, [](unsigned char* scratch) {
        CeaColorimetryDataBlock colorimetry(scratch);
        colorimetry.initialize();
        colorimetry.setColorimetrySupport(CeaColorimetryDataBlock::bt2020Ycc, true);
        colorimetry.setColorimetrySupport(CeaColorimetryDataBlock::bt2020Rgb, true);
        return colorimetry.getBase();
    });
}

// The first two eligible entries are the base block's candidates, whether
// or not they gave it a descriptor; every later one comes here.
void appendDetailedTimings(CeaExtension* cea, const Entry* list)
{
    const DetailedTimingGenerator generator;
    unsigned eligible = 0;
    bool refused = false;
    forEach(list, [&](unsigned, const Entry& entry) {
        // The order of the tests matters: a 4:2:0-only entry returns before eligible is raised.
        // For eligible entries A, B and C the counter reads 0, 1 and 2, so C is the first to get
        // past.
        if (refused || !isEligible(entry) || eligible++ < kBaseBlockTimings) {
            return;
        }
        unsigned char bytes[EdidDetailedTimingDescriptor::kSize] = {};
        EdidDetailedTimingDescriptor dtd(bytes);
        if (generator.getDetailedTiming(&dtd, entry.timing)) {
            // Returning from the visitor cannot stop forEach(), so the flag makes the remaining
            // visits do nothing once the slots are full.
            refused = !cea->addDetailedTiming(dtd);
        }
    });
}

}  // namespace

bool CeaExtensionGenerator::getFactoryCeaExtension(CeaExtension* cea, FactoryEdidFeatures features,
                                                   const TimingAndColorspace_t* timings) const
{
    if (cea == nullptr) {
        return false;
    }
    const Entry* list =
        timings != nullptr
            ? timings
            : FactoryEdidDescriptors::getTimings(FactoryEdidDescriptors::noFactoryEdid);
    // With no slots reserved, the data blocks may use bytes 4 to 126, 123 in all.
    cea->initialize(0);
    writeHeader(cea, features, list);
    appendVideo(cea, features, list);
    appendAudioDataBlock(cea, features.ceaAudio());
    appendSpeakerAllocationDataBlock(cea, features.ceaAudio());
    if (features.isHdmi()) {
        appendHdmi(cea, features, list);
    }
    if (features.interface() == Features::INTERFACE_HDMI2) {
        appendHdmiForum(cea, features);
    }
    append420Video(cea, list);
    append420Map(cea, list);
    appendPreference(cea, list);
    if (features.hdr()) {
        appendHdr(cea);
    }
    // Until here byte 2 is 0 and there are no timing slots, so this must precede
    // appendDetailedTimings(); after it no data block can be added. If the blocks end at byte 90,
    // the timings start at 91 and the remaining 36 bytes make 2 slots.
    cea->setDetailedTimingAreaStartToMinimum();
    appendDetailedTimings(cea, list);
    cea->recalculateChsum();
    return true;
}

bool CeaExtensionGenerator::getFactoryCeaExtension(CeaExtension* cea,
                                                   FactoryEdidDescriptors::FactoryEdid_t edid) const
{
    if (edid > FactoryEdidDescriptors::kLastFactoryEdid) {
        return false;
    }
    return getFactoryCeaExtension(cea, FactoryEdidDescriptors::getFeatures(edid),
                                  FactoryEdidDescriptors::getTimings(edid));
}

void CeaExtensionGenerator::appendAudioDataBlock(CeaExtension* cea, unsigned char ceaAudio)
{
    const CeaShortAudioDescriptor::AudioDescriptor_t* descriptors = nullptr;
    unsigned count = 0;
    if (ceaAudio == Features::CEA_ALLAUD) {
        descriptors = CEA_audio_all;
        count = sizeof(CEA_audio_all) / sizeof(descriptors[0]);
    } else if (ceaAudio == Features::CEA_2CHPCM) {
        descriptors = CEA_audio_2chpcm;
        count = 1;
    } else {
        return;
    }
    append(cea, [&](unsigned char* scratch) {
        CeaAudioDataBlock audio(scratch);
        audio.initialize();
        // addNewDescriptor() makes the entry that getDescriptor(i) then addresses, so it runs
        // first; the loop also ends when the block takes no more.
        for (unsigned i = 0; i < count && audio.addNewDescriptor(); ++i) {
            audio.getDescriptor(i).loadFrom(&descriptors[i]);
        }
        return audio.getBase();
    });
}

// Unlike the audio block, this one is appended for every ceaAudio value; a value that is neither
// of the two cases gives a block in which no speaker is set here.
void CeaExtensionGenerator::appendSpeakerAllocationDataBlock(CeaExtension* cea,
                                                             unsigned char ceaAudio)
{
    using Speakers = CeaSpeakerAllocationDataBlock;
    append(cea, [&](unsigned char* scratch) {
        Speakers speakers(scratch);
        speakers.initialize();
        if (ceaAudio == Features::CEA_ALLAUD) {
            for (unsigned speaker :
                 {Speakers::frontLeftRight, Speakers::lowFrequencyEffects, Speakers::frontCenter,
                  Speakers::rearLeftRight, Speakers::rearCenter, Speakers::frontLeftRightCenter,
                  Speakers::rearLeftRightCenter}) {
                speakers.setSpeakerPresent(speaker, true);
            }
        } else if (ceaAudio == Features::CEA_2CHPCM) {
            speakers.setSpeakerPresent(Speakers::frontLeftRight, true);
        }
        return speakers.getBase();
    });
}

void CeaExtensionGenerator::appendHdmiVendorSpecificDataBlock(CeaExtension* cea,
                                                              const HdmiBlock_t& block)
{
    // Null vics count as none. The cap keeps the cast below from wrapping: 256 would turn into 0.
    const unsigned vicCount = block.vics != nullptr ? std::min<unsigned>(block.vicCount, 255) : 0;
    append(cea, [&](unsigned char* scratch) {
        Hdmi hdmi(scratch);
        // The VIC count and the 3D flag are passed up front because in this block the 3D fields
        // lie behind the VIC list, so their place depends on its length. The VICs themselves are
        // filled in further down.
        hdmi.initialize(Hdmi::noLatency, block.hdmiVideo, block.support3d,
                        static_cast<unsigned char>(vicCount), 1);
        hdmi.setCecAddress(kCecAddress);
        hdmi.setAiSupport(true);
        hdmi.setColorDepthSupport(Hdmi::depth30, block.deepColor30);
        hdmi.setColorDepthSupport(Hdmi::depth36, block.deepColor36);
        hdmi.setColorDepthSupport(Hdmi::depth48, false);
        hdmi.setYuvDeepColorSupport(block.deepColorYcbcr);
        hdmi.setDviDualLinkSupport(false);
        hdmi.setMaxTmdsClockMhz(block.maxTmdsClockMhz);
        for (unsigned i = 0; i < vicCount; ++i) {
            hdmi.setVic(i, block.vics[i]);
        }
        if (block.support3d) {
            hdmi.set3dFormatSupport(Hdmi::framePacking, true);
            hdmi.set3dSupportForVic(0, true);
            if (unsigned char* extra = hdmi.getAdditional3dInfoPtr()) {
                *extra = 0;
            }
        }
        return hdmi.getBase();
    });
}

std::uint16_t CeaExtensionGenerator::getMaxTmdsClockMhz(unsigned hdmiVicCount,
                                                        std::uint16_t largestPixelClock,
                                                        bool deepColor30, bool deepColor36)
{
    // The first case that applies wins. HDMI VICs or a pixel clock above 165 MHz, such as 29700,
    // give 300 whatever the depth. Below that, 1080p60 at 148.5 MHz shows the steps: 36 bits need
    // 222.75 MHz, within 225; 30 bits need 185.625, within 200; 24 bits fit into 165.
    if (hdmiVicCount > 0 || largestPixelClock > kSingleLinkClock) {
        return 300;
    }
    if (deepColor36) {
        return 225;
    }
    return deepColor30 ? 200 : 165;
}
