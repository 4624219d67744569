/*
 * Turns compact legacy table entries into 256-byte EDID images and holds a few helpers that stand
 * apart from that path. getFactoryEdid looks up the entry, has the legacy generator write the base
 * block, lets buildCEA write the extension behind it, then renews the checksums and copies the
 * result out. buildCEA passes one OldBlockWriter through the video, audio, speaker and HDMI steps,
 * so the order of those calls is the order of the data blocks. Nothing is kept between calls; the
 * overloads without a table read the constant built-in arrays.
 */
#include "edid/EdidOld.h"

#include "edid/CeaExtension.h"
#include "edid/CeaExtensionGenerator.h"
#include "edid/DetailedTimingGenerator.h"
#include "edid/EdidOldEdidData.h"
#include "edid/EdidType.h"
#include "edid/LegacyFactoryEdidGenerator.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned char kOldNoTiming = LegacyEdidEntry::kNoTiming;
constexpr unsigned char kOldManufacturer[] = {'B', 'X', 'R'};

// Names padded with spaces, no first timing: getFactoryEdid refuses it.
constexpr EdidOld::FactoryEdid_t kEmptyOldEntry = {
    {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
    {kOldNoTiming, kOldNoTiming, kOldNoTiming},
    0,
    0,
    0,
    LegacyEdidEntry::kNoAudio,
    0,
    {0, 0}};

// Data block header bytes: the tag code and the number of bytes behind it.
constexpr unsigned char kOldAudioTag = 1;
constexpr unsigned char kOldVideoTag = 2;
constexpr unsigned char kOldVendorTag = 3;
constexpr unsigned char kOldUnderscanAndBasicAudio = 0xC0;
constexpr unsigned char kOldYcbcr444 = 0x20;
constexpr unsigned char kOldYcbcr422 = 0x10;
// Every speaker pair of the current generator's all-format images.
constexpr unsigned char kOldSpeakers[] = {0x83, 0x7F, 0x00, 0x00};
// OUI 00-0C-03 and the physical address 1.0.0.0.
constexpr unsigned char kOldHdmiHead[] = {0x03, 0x0C, 0x00, 0x10, 0x00};
constexpr unsigned char kOldHdmiVideo = 0x20;
// Besides the 3D flag this announces that both the structure and the mask field follow, which is
// why kOld3dStructureAndMask has four bytes.
constexpr unsigned char kOld3dPresent = 0xC0;
constexpr unsigned char kOldNo3d = 0x00;
constexpr unsigned char kOld3dLength = 4;
// Frame packing in 3D_Structure_ALL, the first descriptor in 3D_MASK.
constexpr unsigned char kOld3dStructureAndMask[] = {0x00, 0x01, 0x00, 0x01};
constexpr unsigned kOld3dFieldLength = sizeof(kOld3dStructureAndMask);
constexpr unsigned kOldTmdsStepMhz = 5;

// Appends bytes behind the header of a CEA block. It checks no bounds: only the limited size of
// the data blocks that buildCEA writes keeps it inside the 128 bytes.
class OldBlockWriter
{
public:
    explicit OldBlockWriter(unsigned char* block) : block_(block) {}

    void put(unsigned char byte) { block_[at_++] = byte; }
    void put(const unsigned char* bytes, unsigned count)
    {
        std::memcpy(block_ + at_, bytes, count);
        at_ += count;
    }
    void putHeader(unsigned char tag, unsigned length)
    {
        // The length has five bits, so more than 31 would spill into the tag. Tag 2 with length 1
        // gives 0x41.
        put(static_cast<unsigned char>((unsigned{tag} << 5) | length));
    }
    unsigned char offset() const { return static_cast<unsigned char>(at_); }

private:
    unsigned char* block_;
    unsigned at_ = CeaExtension::kFirstDataBlock;
};

void putOldVideo(OldBlockWriter* out, const LegacyEdidEntry& entry)
{
    // kUniversalList is a marker and not a video code, so it must be caught before the else branch
    // writes svd out as a descriptor.
    if (entry.svd == LegacyEdidEntry::kUniversalList) {
        const auto& svds = CeaExtensionGenerator::CeaSvdAll;
        out->putHeader(kOldVideoTag, sizeof(svds));
        out->put(svds, sizeof(svds));
    } else {
        out->putHeader(kOldVideoTag, 1);
        out->put(entry.svd);
    }
}

// An entry with neither audio value gets no audio block, not even an empty header.
void putOldAudio(OldBlockWriter* out, const LegacyEdidEntry& entry)
{
    const auto& all = CeaExtensionGenerator::CEA_audio_all;
    const auto& pcm = CeaExtensionGenerator::CEA_audio_2chpcm;
    if (entry.audio == LegacyEdidEntry::kAllAudio) {
        out->putHeader(kOldAudioTag, sizeof(all));
        for (const auto& descriptor : all) {
            out->put(descriptor.bytes, sizeof(descriptor.bytes));
        }
    } else if (entry.audio == LegacyEdidEntry::kTwoChannelPcm) {
        // The header counts the whole array while one descriptor is written, so the two agree only
        // as long as the array holds a single descriptor.
        out->putHeader(kOldAudioTag, sizeof(pcm));
        out->put(pcm[0].bytes, sizeof(pcm[0].bytes));
    }
}

// The bits add up: an entry with 30-bit and 36-bit deep colour and nothing else yields 0xB0.
unsigned char oldHdmiFlags(const LegacyEdidEntry& entry)
{
    unsigned flags = 0x80;  // Supports_AI
    flags |= entry.hasFeature(LegacyEdidEntry::kDeepColor30) ? 0x10u : 0u;
    flags |= entry.hasFeature(LegacyEdidEntry::kDeepColor36) ? 0x20u : 0u;
    flags |= entry.hasFeature(LegacyEdidEntry::kDeepColorYcbcr) ? 0x08u : 0u;
    flags |= entry.hasFeature(LegacyEdidEntry::kDviDualLink) ? 0x01u : 0u;
    return static_cast<unsigned char>(flags);
}

void putOldHdmi(OldBlockWriter* out, const LegacyEdidEntry& entry)
{
    unsigned char vics[LegacyEdidEntry::kUniversalHdmiVicCount] = {};
    const unsigned vicCount = entry.getHdmiVics(vics);
    const bool with3d = entry.hasFeature(LegacyEdidEntry::k3d);
    const bool withVideo = vicCount > 0 || with3d;
    const std::uint16_t tmdsMhz =
        CeaExtensionGenerator::getMaxTmdsClockMhz(vicCount, entry.getLargestDescriptorClock(),
                                                  entry.hasFeature(LegacyEdidEntry::kDeepColor30),
                                                  entry.hasFeature(LegacyEdidEntry::kDeepColor36));
    // The 3 stands for the two flag bytes and the length byte put below. This sum must match those
    // puts, or a reader would look for the next data block in the wrong place. Four VICs with 3D
    // give 3 + 4 + 4 = 11, a block length of 18 and the header byte 0x72.
    const unsigned videoLength = 3 + vicCount + (with3d ? kOld3dFieldLength : 0u);
    out->putHeader(kOldVendorTag, sizeof(kOldHdmiHead) + 2 + (withVideo ? videoLength : 0u));
    out->put(kOldHdmiHead, sizeof(kOldHdmiHead));
    out->put(oldHdmiFlags(entry));
    // The division rounds down, so the block never claims more than the computed clock: 297 MHz
    // becomes 59, which reads as 295 MHz.
    out->put(static_cast<unsigned char>(tmdsMhz / kOldTmdsStepMhz));
    if (!withVideo) {
        return;
    }
    out->put(kOldHdmiVideo);
    out->put(with3d ? kOld3dPresent : kOldNo3d);
    // The VIC count sits in the upper three bits and the 3D length in the lower five; four VICs
    // with 3D give 0x84.
    out->put(static_cast<unsigned char>((vicCount << 5) | (with3d ? kOld3dLength : 0u)));
    out->put(vics, vicCount);
    if (with3d) {
        out->put(kOld3dStructureAndMask, kOld3dFieldLength);
    }
}

}  // namespace

const std::array<EdidOld::FactoryEdid_t, EdidOld::kFactoryEdidCount> EdidOld::Factory_Edids =
    repeatLegacyRow<FactoryEdid_t, kFactoryEdidCount>(kEmptyOldEntry);

// Empty records (pixel clock 0): no timing generator writes one.
const std::array<EdidOld::DetailedTiming_t, EdidOld::kDetailedTimingCount>
    EdidOld::Detailed_Timings = {};

bool EdidOld::getFactoryEdid(unsigned char number, unsigned char* image)
{
    return getFactoryEdid(number, image, builtIn());
}

// The base block comes from the legacy generator in a full-size image; the
// caller's buffer holds only the first two blocks of it.
bool EdidOld::getFactoryEdid(unsigned char number, unsigned char* image, const Table& table)
{
    if (image == nullptr) {
        return false;
    }
    std::memset(image, 0, FactoryEdidList::edidLength);
    LegacyEdidEntry entry{};
    // Zero is tested first because number - 1u would wrap to the largest unsigned value.
    if (number == 0 || !table.getEntry(number - 1u, &entry)) {
        return false;
    }
    unsigned char full[Edid::kSize] = {};
    Edid edid(full);
    if (!LegacyFactoryEdidGenerator(kOldManufacturer).writeBaseBlock(edid, entry)) {
        return false;
    }
    // A refusal here is no failure: the image then has only its base block, and the second 128
    // bytes stay zero.
    if (buildCEA(full + Edid::kBlockSize, entry)) {
        edid.setExtensionCount(1);
    }
    EdidData data(full);
    // Has to follow setExtensionCount, since the count is a byte of the base block and enters its
    // checksum.
    data.calcCheckSum();
    std::memcpy(image, static_cast<const unsigned char*>(data), FactoryEdidList::edidLength);
    return true;
}

// The index counts from 0, unlike the number of getFactoryEdid: number 12 is index 11 here.
bool EdidOld::buildCEA(unsigned char* block, unsigned char index)
{
    return buildCEA(block, index, builtIn());
}

bool EdidOld::buildCEA(unsigned char* block, unsigned char index, const Table& table)
{
    LegacyEdidEntry entry{};
    return table.getEntry(index, &entry) && buildCEA(block, entry);
}

// At most 29 + 31 + 4 + 19 bytes of data blocks: the block always has room.
bool EdidOld::buildCEA(unsigned char* block, const LegacyEdidEntry& entry)
{
    if (block == nullptr || entry.svd == 0) {
        return false;
    }
    // The data blocks rarely reach the end of the block, and whatever lies behind them has to read
    // as zero padding.
    std::memset(block, 0, CeaExtension::kBlockSize);
    block[0] = CeaExtension::kTag;
    block[1] = CeaExtension::kRevision;
    unsigned header = kOldUnderscanAndBasicAudio;
    header |= entry.hasFeature(LegacyEdidEntry::kYcbcr444) ? kOldYcbcr444 : 0u;
    header |= entry.hasFeature(LegacyEdidEntry::kYcbcr422) ? kOldYcbcr422 : 0u;
    block[3] = static_cast<unsigned char>(header);
    OldBlockWriter out(block);
    putOldVideo(&out, entry);
    putOldAudio(&out, entry);
    // This array brings its own header byte, 0x83 for tag 4 and length 3, so putHeader is not
    // called.
    out.put(kOldSpeakers, sizeof(kOldSpeakers));
    putOldHdmi(&out, entry);
    // Known only once the last data block is written. One video code, no audio and an HDMI block
    // without video part give 4 + 2 + 4 + 8 = 18. The checksum covers this byte and therefore
    // comes last.
    block[2] = out.offset();
    CeaExtension(block).recalculateChsum();
    return true;
}

bool EdidOld::detailedTimingToRaw(const DetailedTiming_t* timing, unsigned char* descriptor)
{
    if (timing == nullptr || descriptor == nullptr) {
        return false;
    }
    EdidDetailedTimingDescriptor dtd(descriptor);
    return DetailedTimingGenerator().getDetailedTiming(&dtd, LegacyEdidEntry::toRecord(*timing));
}

void EdidOld::PrintEDID(const EdidData* edid, char* text)
{
    if (text == nullptr) {
        return;
    }
    // Leaves an empty string when there is no EDID to print.
    text[0] = 0;
    if (edid == nullptr) {
        return;
    }
    const unsigned char* bytes = *edid;
    constexpr unsigned kPerByte = 3;
    for (unsigned i = 0; i < FactoryEdidList::edidLength; ++i) {
        // The size of 4 covers two digits, the space and a NUL. Each round overwrites the NUL of
        // the one before, and the last lands at text[768], the final byte of kPrintSize.
        std::snprintf(text + kPerByte * i, kPerByte + 1, "%2.2x ", bytes[i]);
    }
}

unsigned EdidOld::getEdidNumber(const char* text)
{
    EdidType::Type type = EdidType::X;
    unsigned index = 0;
    const char* end = EdidType::parseId(text, &type, &index);
    // The id must end the text, so "F12x" is refused although it starts with a valid id.
    if (end == nullptr || *end != '\0') {
        return 0;
    }
    const unsigned number = index + 1u;  // 0 for the number 0
    // The limit depends on the kind: F101 is accepted, U101 is not.
    const unsigned last = type == EdidType::U ? kLastUserEdidNumber : kLastEdidNumber;
    if (number == 0 || number > last) {
        return 0;
    }
    // F has no case of its own below and keeps this value.
    unsigned kind = kindF;
    switch (type) {
        case EdidType::E:
            kind = kindE;
            break;
        case EdidType::D:
            kind = kindD;
            break;
        case EdidType::U:
            kind = kindU;
            break;
        default:
            break;
    }
    // Both limits are below 256, so the number cannot reach the kind's bits. "F12" gives 0x30C and
    // "u100" gives 0x464.
    return (kind << 8) | number;
}
