/*
 * Checks, summarises and edits the image held in data_, decoding its fields through small view
 * objects that point into that array. Byte 126 decides throughout whether the second block counts
 * at all. The text methods and compress pass through isValid first, while parseCEA and
 * stripHdmiSupport test just the tag, revision and, where needed, the data block offset, so a
 * caller that cares about checksums there asks isValid itself. Bytes changed through the pointer
 * operators leave the checksums stale until calcCheckSum runs; stripHdmiSupport calls it on its
 * own.
 */
#include "edid/EdidOldEdidData.h"

#include "edid/CeaExtension.h"
#include "edid/EdidBits.h"
#include "edid/EdidDetailedTimingDescriptor.h"
#include "edid/EdidHeaderGenerator.h"
#include "edid/EdidVendorProductInfo.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned kOldBlockSize = 128;
constexpr unsigned kOldExtensionCountByte = 126;
constexpr unsigned kOldChecksumByte = 127;
constexpr unsigned kOldVendorInfo = 8;
constexpr unsigned kOldFirstDescriptor = 54;
constexpr unsigned kOldCeaRevisionByte = 1;
constexpr unsigned kOldCeaOffsetByte = 2;
// Revision 1 blocks have neither the flags byte nor data blocks.
constexpr unsigned char kOldFirstRevisionWithFlags = 2;
constexpr unsigned char kOldLinearPcm = 1;
constexpr unsigned char kOldSampleRateBits = 0x7F;
const char kOldInvalidText[] = "invalid";
const char kOldNoTimingText[] = "-";

// What snprintf wrote into room bytes: never more than fit.
unsigned writtenWithin(int wanted, unsigned room)
{
    // snprintf returns the length it wanted, not the length it stored, and a negative number on
    // error. With room 5 and a wanted length of 8 the result is 4, the fifth byte being the NUL.
    // Room 0 needs its own answer because room - 1 would wrap.
    if (wanted < 0 || room == 0) {
        return 0;
    }
    return static_cast<unsigned>(wanted) < room ? static_cast<unsigned>(wanted) : room - 1;
}

}  // namespace

EdidOld::EdidData::EdidData() : data_{} {}

EdidOld::EdidData::EdidData(const unsigned char* image) : data_{}
{
    if (image != nullptr) {
        std::memcpy(data_, image, kSize);
    }
}

bool EdidOld::EdidData::isValid() const
{
    if (std::memcmp(data_, FactoryEdidList::edidHeader, sizeof(FactoryEdidList::edidHeader)) != 0 ||
        !EdidBits::sumsToZero(data_, kOldBlockSize)) {
        return false;
    }
    // A count above 1 is treated like 1: the image has space for one extension, so one more
    // checksum is tested.
    return data_[kOldExtensionCountByte] == 0 ||
           EdidBits::sumsToZero(data_ + kOldBlockSize, kOldBlockSize);
}

void EdidOld::EdidData::calcCheckSum()
{
    data_[kOldChecksumByte] = EdidBits::checksumOf(data_, kOldChecksumByte);
    if (data_[kOldExtensionCountByte] != 0) {
        data_[kOldBlockSize + kOldChecksumByte] =
            EdidBits::checksumOf(data_ + kOldBlockSize, kOldChecksumByte);
    }
}

bool EdidOld::EdidData::compress(CompressedEdid_t* out) const
{
    if (out == nullptr) {
        return false;
    }
    // Cleared before the validity test, so a rejected image leaves a zero record with length 0
    // instead of old contents.
    std::memset(out, 0, sizeof(*out));
    if (!isValid()) {
        return false;
    }
    out->length = data_[kOldExtensionCountByte] != 0 ? kSize : kOldBlockSize;
    std::memcpy(out->data, data_, out->length);
    return true;
}

bool EdidOld::EdidData::hasCeaBlock() const
{
    return data_[kOldExtensionCountByte] != 0 && data_[kOldBlockSize] == CeaExtension::kTag;
}

unsigned char* EdidOld::EdidData::readableCeaBlock() const
{
    const unsigned char* cea = data_ + kOldBlockSize;
    // hasCeaBlock comes first because the revision and offset bytes have these meanings just in a
    // block with the CEA tag.
    if (!hasCeaBlock() || cea[kOldCeaRevisionByte] < kOldFirstRevisionWithFlags ||
        cea[kOldCeaOffsetByte] < CeaExtension::kFirstDataBlock) {
        return nullptr;
    }
    // Points into data_ itself, without const, because stripHdmiSupport edits the block through
    // this pointer.
    return bytes() + kOldBlockSize;
}

// Empty: no pixel clock. All ones: an erased EEPROM's bytes.
bool EdidOld::EdidData::isFirstTimingAbsent() const
{
    const unsigned char* dtd = data_ + kOldFirstDescriptor;
    if (dtd[0] == 0 && dtd[1] == 0) {
        return true;
    }
    for (unsigned i = 0; i < EdidDetailedTimingDescriptor::kSize; ++i) {
        if (dtd[i] != 0xFF) {
            return false;
        }
    }
    return true;
}

// The refresh rate cut to hundredths; a timing without lines reads 0.
EdidOld::EdidData::TimingText EdidOld::EdidData::describeFirstTiming() const
{
    const EdidDetailedTimingDescriptor dtd(bytes() + kOldFirstDescriptor);
    const unsigned hActive = dtd.getHorizontalAddressablePixelCnt();
    const unsigned vActive = dtd.getVerticalAddressableLineCnt();
    // Totals are 64 bits wide so that neither their product nor the scaled clock below can
    // overflow.
    const std::uint64_t hTotal = hActive + unsigned{dtd.getHorizontalBlankingPixelCnt()};
    const std::uint64_t vTotal = vActive + unsigned{dtd.getVerticalBlankingLineCnt()};
    // The clock counts units of 10 kHz, and the factor 100 keeps two decimals in integer
    // arithmetic. A clock of 14850 over 2200 x 1125 gives 14850000000 / 2475000 = 6000, which is
    // split into 60 and 0; a clock of 14835 gives 5993, so 59 and 93.
    constexpr std::uint64_t kHundredthsPerClockUnit = 10000 * 100;
    const std::uint64_t total = hTotal * vTotal;
    const std::uint64_t hundredths =
        total == 0 ? 0 : dtd.getPixelClock() * kHundredthsPerClockUnit / total;
    return {hActive, vActive, static_cast<unsigned>(hundredths / 100),
            static_cast<unsigned>(hundredths % 100)};
}

void EdidOld::EdidData::getMonitorName(char* name) const
{
    unsigned char text[EdidStringDescriptor::kPrintSize];
    EdidHeaderGenerator::getMonitorName(data_, text);
    std::size_t length = std::strlen(reinterpret_cast<const char*>(text));
    // Strips the padding spaces from the end; a name made of spaces alone becomes empty. The
    // caller's buffer must hold the remaining text and a NUL.
    while (length > 0 && text[length - 1] == ' ') {
        --length;
    }
    std::memcpy(name, text, length);
    name[length] = 0;
}

unsigned EdidOld::EdidData::printAudioFormats(char* text, unsigned room) const
{
    unsigned char* block = readableCeaBlock();
    // Returning here leaves text untouched, so the NUL that getName has already placed there still
    // ends the string.
    if (block == nullptr || !CeaExtension(block).isBasicAudioSupported()) {
        return 0;
    }
    const CeaExtension cea(block);
    unsigned written = 0;
    const unsigned blocks = cea.getDataBlockCount(CeaDataBlockBase::audio);
    for (unsigned n = 0; n < blocks; ++n) {
        const CeaAudioDataBlock audio = cea.getAudioDataBlock(n);
        for (unsigned i = 0; i < audio.getDescriptorCount(); ++i) {
            char format[CeaShortAudioDescriptor::kFormatTextSize];
            // A format that prints as nothing is skipped together with its comma, so no empty
            // items appear in the list.
            if (audio.getDescriptor(i).printFormatCodeStr(format) > 0) {
                // Stays at least 1 when the caller passes a nonzero room, since each append adds
                // at most left - 1 characters. The subtraction therefore cannot wrap.
                const unsigned left = room - written;
                written += writtenWithin(std::snprintf(text + written, left, "%s,", format), left);
            }
        }
    }
    return written;
}

bool EdidOld::EdidData::printUnreadable(char* text, unsigned size) const
{
    // Validity is tested first: the descriptor bytes of a damaged image say nothing about whether
    // a timing exists.
    if (!isValid()) {
        std::snprintf(text, size, "%s", kOldInvalidText);
        return true;
    }
    if (isFirstTimingAbsent()) {
        std::snprintf(text, size, "%s", kOldNoTimingText);
        return true;
    }
    return false;
}

void EdidOld::EdidData::getName(unsigned char* out) const
{
    char* text = reinterpret_cast<char*>(out);
    if (text == nullptr || printUnreadable(text, kNameSize)) {
        return;
    }
    unsigned char pnp[kPnpIdLength + 1];
    EdidVendorProductInfo(bytes() + kOldVendorInfo).printManufacturerName(pnp);
    char name[kNameLength + 1];
    getMonitorName(name);
    const TimingText timing = describeFirstTiming();
    unsigned written =
        writtenWithin(std::snprintf(text, kNameSize, "%.3s;%ux%u@%u.%uHz;%.13s;",
                                    reinterpret_cast<const char*>(pnp), timing.hActive,
                                    timing.vActive, timing.wholeHz, timing.hundredthsHz, name),
                      kNameSize);
    // Starts on the NUL behind the last semicolon, so the first format overwrites it and the text
    // continues without a gap.
    const unsigned formats = printAudioFormats(text + written, kNameSize - written);
    if (formats > 0) {
        // For "2chLPCM,DD," formats is 11; written grows by 10 and the NUL lands on the final
        // comma.
        written += formats - 1;  // without the last comma
        text[written] = 0;
    }
}

std::string EdidOld::EdidData::getName() const
{
    unsigned char text[kNameSize];
    // text needs no initial value because this overload ends the string on each path when given a
    // non-null buffer.
    getName(text);
    return reinterpret_cast<const char*>(text);
}

void EdidOld::EdidData::getNameLines(unsigned char* out, unsigned char line) const
{
    char* text = reinterpret_cast<char*>(out);
    // Comes before the line number is looked at, so an invalid image answers "invalid" for any
    // line, even one that would otherwise be empty.
    if (text == nullptr || printUnreadable(text, kNameLineSize)) {
        return;
    }
    if (line == 0) {
        unsigned char pnp[kPnpIdLength + 1];
        EdidVendorProductInfo(bytes() + kOldVendorInfo).printManufacturerName(pnp);
        char name[kNameLength + 1];
        getMonitorName(name);
        std::snprintf(text, kNameLineSize, "%.3s %.13s", reinterpret_cast<const char*>(pnp), name);
    } else if (line == 1) {
        const TimingText timing = describeFirstTiming();
        std::snprintf(text, kNameLineSize, "%ux%u@%u.%uHz", timing.hActive, timing.vActive,
                      timing.wholeHz, timing.hundredthsHz);
    } else {
        text[0] = 0;
    }
}

bool EdidOld::EdidData::parseCEA(DisplayCapabilities* capabilities) const
{
    if (capabilities == nullptr) {
        return false;
    }
    *capabilities = {};
    // Looser than readableCeaBlock: the offset is not tested, because the flags byte can be read
    // even when there are no data blocks.
    if (!hasCeaBlock() || data_[kOldBlockSize + kOldCeaRevisionByte] < kOldFirstRevisionWithFlags) {
        return false;
    }
    const CeaExtension cea(bytes() + kOldBlockSize);
    capabilities->basicAudio = cea.isBasicAudioSupported();
    capabilities->ycbcr444 = cea.isYCrCb444Supported();
    capabilities->ycbcr422 = cea.isYCrCb422Supported();
    // The flags alone already make a useful record, so this is a success with the HDMI, deep
    // colour and sample rate fields left at zero.
    if (readableCeaBlock() == nullptr) {
        return true;
    }
    const CeaHdmiVendorSpecificDataBlock hdmi = cea.getHdmiVendorSpecificDataBlock(0);
    capabilities->hdmi = hdmi.isHeaderValid();
    capabilities->deepColor30 = hdmi.isColorDepthSupported(CeaHdmiVendorSpecificDataBlock::depth30);
    capabilities->deepColor36 = hdmi.isColorDepthSupported(CeaHdmiVendorSpecificDataBlock::depth36);
    capabilities->deepColor48 = hdmi.isColorDepthSupported(CeaHdmiVendorSpecificDataBlock::depth48);
    capabilities->deepColorYcbcr = hdmi.isYuvDeepColorSupported();
    unsigned rates = 0;
    const unsigned blocks = cea.getDataBlockCount(CeaDataBlockBase::audio);
    for (unsigned n = 0; n < blocks; ++n) {
        const CeaAudioDataBlock audio = cea.getAudioDataBlock(n);
        for (unsigned i = 0; i < audio.getDescriptorCount(); ++i) {
            const CeaShortAudioDescriptor descriptor = audio.getDescriptor(i);
            if (descriptor.getFormatCode() == kOldLinearPcm) {
                // Rates are merged over all linear PCM descriptors: 0x07 in one and 0x18 in
                // another give 0x1F. The mask drops bit 7.
                rates |= unsigned{descriptor.getData()[1]} & kOldSampleRateBits;
            }
        }
    }
    capabilities->lpcmSampleRates = static_cast<unsigned char>(rates);
    return true;
}

bool EdidOld::EdidData::stripHdmiSupport()
{
    unsigned char* block = readableCeaBlock();
    if (block == nullptr) {
        return false;
    }
    const CeaExtension cea(block);
    unsigned char* vendor = cea.getDataBlock(CeaDataBlockBase::vendorSpecific, 0);
    if (vendor == nullptr) {
        return false;
    }
    // The length field leaves out the block's own header byte, so a payload of 5 occupies 6 bytes.
    const unsigned length = cea.getDataBlockView(vendor).getLenRaw() + 1u;
    unsigned char* end = block + kOldChecksumByte;
    // A block that claims to run past the data block area is refused before anything is written,
    // so the image stays as it was.
    if (vendor + length > cea.getFirstByteAfterDataBlocks()) {
        return false;
    }
    // Pulls down all that follows, later data blocks and detailed timings alike, up to but
    // excluding the checksum byte. Source and target can overlap, hence memmove.
    std::memmove(vendor, vendor + length, static_cast<std::size_t>(end - (vendor + length)));
    std::memset(end - length, 0, length);
    // The detailed timings moved too, so their offset must shrink by the same amount: removing 6
    // bytes turns 35 into 29. Without this, readers would look for the timings in the wrong place.
    block[kOldCeaOffsetByte] = static_cast<unsigned char>(block[kOldCeaOffsetByte] - length);
    // Must come last, as it sums the bytes changed above.
    calcCheckSum();
    return true;
}
