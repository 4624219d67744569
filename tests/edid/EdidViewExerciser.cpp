/*
 * Feeds one image through the EDID views and reports what broke, while a sanitizer can watch the
 * memory accesses. The run reads first: the base block, then the summaries and the older model,
 * then each candidate extension block as both CEA and DisplayID data, whatever it really holds.
 * The setters follow on the same blocks, and the base block is read again after its checksum is
 * redone. Getter results flow into one shared Reader, whose total ends in a volatile. Failures
 * travel back as text, and an empty string means that no check failed.
 */
#include "EdidViewExerciser.h"

#include "edid/CeaColorimetryDataBlock.h"
#include "edid/CeaExtension.h"
#include "edid/CeaHdrStaticMetadataDataBlock.h"
#include "edid/CeaVideoFormatPreferenceDataBlock.h"
#include "edid/CeaYCbCr420CapabilityMapDataBlock.h"
#include "edid/CeaYCbCr420VideoDataBlock.h"
#include "edid/DisplayCapsExtractor.h"
#include "edid/DisplayIdStructure.h"
#include "edid/Edid.h"
#include "edid/EdidDescriptorIdentifier.h"
#include "edid/EdidDisplayRangeLimitsAndTimingDescriptor.h"
#include "edid/EdidFeatureList.h"
#include "edid/EdidHeaderGenerator.h"
#include "edid/EdidOldEdidData.h"
#include "edid/EdidPreferredResolutionFinder.h"
#include "edid/EdidStringDescriptor.h"

#include <cstring>
#include <memory>
#include <type_traits>

namespace EdidViewExerciser {
namespace {

// Sums what the getters return, so that no read can be optimised away.
struct Reader
{
    unsigned long long sum = 0;
    template <typename T>
    void add(T value)
    {
        // Converting a float that does not fit the integer type is undefined, so only values
        // between 0 and a million are converted: 59.94 adds 59. Negative values, infinities and
        // NaN add 0, because a NaN fails both comparisons.
        if constexpr (std::is_floating_point<T>::value) {
            sum += value > 0.0f && value < 1.0e6f ? static_cast<unsigned long long>(value) : 0ull;
        } else {
            // Bools, enums and integers all convert here. A negative value wraps, which is
            // harmless because only the use of the value matters, not the total.
            sum += static_cast<unsigned long long>(value);
        }
    }
};

void readBaseBlock(Edid edid, Reader* r)
{
    r->add(edid.isHeaderAndChecksumValid());
    r->add(edid.isValid());
    const int ceaBlock = edid.getExtensionIndex(edidExtensionCea) + 1;  // 0: none
    r->add(static_cast<unsigned long>(ceaBlock));
    r->add(edid.hasDisplayIdIgnoreExtensionCount());
    unsigned char name[4];
    edid.getVendorInfoConst().printManufacturerName(name);
    r->add(name[0]);
    r->add(edid.getVersionInfoConst().getRevision());
    r->add(edid.getBasicDisplayInfoConst().getDigitalInterface());
    r->add(edid.getBasicDisplayInfoConst().getAspectRatio());
    r->add(edid.getColorCharacteristicsConst().getWhiteX());
    r->add(edid.getStandardTimingConst(3).getHorizontalPixelCnt());
    // Each descriptor is read as a timing, a string and range limits in turn, whatever its type
    // says, so every view must cope with bytes meant for another kind.
    for (unsigned i = 0; i < Edid::kDescriptorCount; ++i) {
        unsigned char* descriptor = edid.getDescriptor(i);
        r->add(EdidDescriptorIdentifier(descriptor).getDescriptorType());
        EdidDetailedTimingDescriptor dtd(descriptor);
        r->add(dtd.getRefreshRate());
        r->add(dtd.getVerticalSyncPulseWidth());
        unsigned char text[EdidStringDescriptor::kPrintSize];
        EdidStringDescriptor(descriptor).printString(text);
        r->add(text[0]);
        EdidDisplayRangeLimitsAndTimingDescriptor limits(descriptor);
        r->add(limits.getHorizontalMaximumRateKhz());
        r->add(limits.getCvtSupportDefinition().getMaxActivePixelsPerLine());
    }
}

void readHdmi(CeaHdmiVendorSpecificDataBlock hdmi, Reader* r)
{
    r->add(hdmi.isValid());
    r->add(hdmi.getCecAddress());
    r->add(hdmi.getMaxTmdsClockMhz());
    for (unsigned t = 0; t < 4; ++t) {
        const auto type = static_cast<CeaHdmiVendorSpecificDataBlock::LatencyType_t>(t);
        r->add(hdmi.getLatency(type));
        r->add(hdmi.isLatencyKnown(type));
    }
    // The length field for these codes has three bits, so a block lists at most 7 and index 7 lies
    // past the end of any list.
    for (unsigned i = 0; i < 8; ++i) {
        r->add(hdmi.getVic(i));
    }
    // The 3D mask has 16 bits, for indexes 0 to 15; index 16 asks for one beyond it.
    for (unsigned k = 0; k < 17; ++k) {
        r->add(hdmi.is3dSupportedForVic(k));
    }
    for (unsigned f = 0; f < 3; ++f) {
        r->add(hdmi.is3dFormatSupported(
            static_cast<CeaHdmiVendorSpecificDataBlock::Supported3dFormat_t>(f)));
    }
    const unsigned char* extra = hdmi.getAdditional3dInfoPtr();
    r->add(extra != nullptr ? *extra : 0u);
}

void readExtendedBlocks(CeaExtension cea, Reader* r)
{
    // Asks for the first three blocks of each kind. The result of a look-up is not tested, so the
    // getters also run on views of blocks that do not exist.
    for (unsigned n = 0; n < 3; ++n) {
        CeaDataBlockBase base = cea.getDataBlockView(
            cea.getExtendedDataBlock(CeaDataBlockBase::videoFormatPreference, n));
        CeaVideoFormatPreferenceDataBlock preference(base);
        // A CEA data block carries at most 31 payload bytes, so the last indexes run past even a
        // full block.
        for (unsigned i = 0; i < 32; ++i) {
            r->add(preference.getPreferredVic(i) + preference.getPreferredDtdNum(i));
        }
        CeaYCbCr420CapabilityMapDataBlock map(cea.getDataBlockView(
            cea.getExtendedDataBlock(CeaDataBlockBase::yCbCr420CapabilityMap, n)));
        // Steps of 7 hit differing bit positions in successive bytes. After the extended tag at
        // most 30 map bytes remain, which is 240 bits: index 238 can still be inside a full map,
        // while 245 is always outside.
        for (unsigned i = 0; i < 250; i += 7) {
            r->add(map.isYCbCr420SupportedForVicIdx(i));
        }
        CeaYCbCr420VideoDataBlock video420(
            cea.getDataBlockView(cea.getExtendedDataBlock(CeaDataBlockBase::yCbCr420Video, n)));
        r->add(video420.isValid());
        CeaHdrStaticMetadataDataBlock hdr(
            cea.getDataBlockView(cea.getExtendedDataBlock(CeaDataBlockBase::hdrStaticMetadata, n)));
        r->add(hdr.getDesiredContentMinLuminance() + hdr.isValid());
        CeaColorimetryDataBlock colorimetry(
            cea.getDataBlockView(cea.getExtendedDataBlock(CeaDataBlockBase::colorimetry, n)));
        r->add(colorimetry.isValid() + colorimetry.isColorimetrySupported(7));
    }
    r->add(cea.getExtendedDataBlockCount(CeaDataBlockBase::unknownExtendedTag));
}

void readCea(CeaExtension cea, Reader* r)
{
    r->add(cea.isValid());
    // The block tag is a three-bit field, so 0 to 7 covers every value, reserved ones included.
    for (unsigned tag = 0; tag <= 7; ++tag) {
        r->add(cea.getDataBlockCount(static_cast<CeaDataBlockBase::CeaDataBlockTag_t>(tag)));
    }
    for (unsigned n = 0; n < 3; ++n) {
        CeaAudioDataBlock audio = cea.getAudioDataBlock(n);
        // The bound is inclusive on purpose: with 3 descriptors it reads 0 to 3, and with none it
        // still reads index 0, so the look-up past the end is exercised each time. The video,
        // timing slot and DisplayID loops do the same.
        for (unsigned i = 0; i <= audio.getDescriptorCount(); ++i) {
            char text[CeaShortAudioDescriptor::kFormatTextSize];
            r->add(audio.getDescriptor(i).printFormatCodeStr(text));
        }
        CeaVideoDataBlock video = cea.getVideoDataBlock(n);
        for (unsigned i = 0; i <= video.getVideoDescriptorCount(); ++i) {
            r->add(video.getVic(i) + video.isNative(i));
        }
        r->add(cea.getSpeakerAllocationDataBlock(n).isSpeakerPresent(0x0104));
        readHdmi(cea.getHdmiVendorSpecificDataBlock(n), r);
    }
    CeaHdmiForumVendorSpecificDataBlock forum = cea.getHdmiForumVendorSpecificDataBlock();
    r->add(forum.getMaxCharacterRate() +
           forum.isDc420Supported(CeaHdmiForumVendorSpecificDataBlock::depth48));
    readExtendedBlocks(cea, r);
    const unsigned char* free = cea.getFreeSpaceForDataBlock();
    r->add(free != nullptr ? *free : 0u);
    for (unsigned i = 0; i <= cea.getDetailedTimingSlotCount(); ++i) {
        r->add(cea.getDetailedTimingDescriptor(i).getRefreshRate());
    }
}

void readDisplayId(DisplayIdStructure displayId, Reader* r)
{
    r->add(displayId.isValid());
    r->add(displayId.hasDataBlock(DisplayIdDataBlockBase::productIdentification));
    DisplayIdProductIdentificationDataBlock product = displayId.getProductIdentificationDataBlock();
    unsigned char bytes[256];
    // Starts at zero so that it has a defined value even if the name look-up fails without setting
    // it.
    unsigned char length = 0;
    r->add(product.getVendorId(bytes).hasError());
    r->add(product.getProductName(bytes, &length, 255).hasError() + length);
    DisplayIdDetailedTimingDataBlock timings = displayId.getDetailedTimingDataBlock();
    r->add(timings.getPreferredDetailedTimingDescriptor().getHorizontalActivePixels());
    for (unsigned i = 0; i <= timings.getDetailedTimingDescriptorCount(); ++i) {
        r->add(timings.getDetailedTimingDescriptor(i).getPixelClock());
    }
}

// The texts an EDID slot shows, over a copy whose header and checksums are
// made valid, so that the summaries read every block as they would for an
// image a user stored. They must not write the image.
// Gives "" or what went wrong.
std::string readSummaries(const unsigned char* image, Reader* r)
{
    // Works on a copy because the repairs below must not reach the caller's image, whose original
    // header the older model is checked against.
    unsigned char copy[kImageSize];
    std::memcpy(copy, image, sizeof(copy));
    Edid edid(copy);
    const unsigned char header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    // The header goes in before the checksum is computed, since the checksum covers these bytes.
    std::memcpy(copy, header, sizeof(header));
    edid.recalculateChecksum();
    // Taken after the repairs, so any difference found at the end comes from the summaries alone.
    unsigned char before[kImageSize];
    std::memcpy(before, copy, sizeof(before));

    // One buffer serves three texts, so kAudioSize must also be enough for the resolution and the
    // monitor name.
    unsigned char text[EdidHeaderGenerator::kAudioSize];
    EdidHeaderGenerator::getResolutionStr(edid, text);
    r->add(text[0]);
    r->add(EdidHeaderGenerator::getAudioStr(edid, text));
    EdidHeaderGenerator::getMonitorName(edid, text);
    r->add(text[0]);
    char info[256];
    r->add(EdidFeatureList::generate(edid, info, sizeof(info)));
    // The same list again with only 7 bytes allowed, to exercise the size limit.
    r->add(EdidFeatureList::generate(edid, info, 7));
    r->add(DisplayCapsExtractor::extract(edid));
    for (unsigned n : {0u, 3u, 9u, 255u}) {
        r->add(EdidPreferredResolutionFinder::findNthDtd(edid, static_cast<unsigned char>(n))
                   .getPixelClock());
    }
    r->add(EdidPreferredResolutionFinder::getPreferredResolution(edid).refreshRate);
    return std::memcmp(before, copy, sizeof(before)) == 0 ? "" : "a summary wrote into the image";
}

// Applies the setters without testing whether a look-up succeeded. Writes through a failed look-up
// must leave the shared zero bytes alone, which checkDummyIsZero confirms at the end of the run.
// The checksum comes last because it must cover all the changes.
void writeCea(CeaExtension cea)
{
    CeaHdmiVendorSpecificDataBlock hdmi = cea.getHdmiVendorSpecificDataBlock(0);
    hdmi.setMaxTmdsClockMhz(300);
    hdmi.setCecAddress(0x1000);
    hdmi.setVic(0, 3);
    hdmi.set3dFormatSupport(CeaHdmiVendorSpecificDataBlock::sideBySideHalf, true);
    hdmi.set3dSupportForVic(15, true);
    hdmi.setLatency(CeaHdmiVendorSpecificDataBlock::interlacedAudioLatency, 40);
    hdmi.set3dSupported(true);
    cea.getHdmiForumVendorSpecificDataBlock().setDc420Support(
        CeaHdmiForumVendorSpecificDataBlock::depth36, true);
    CeaAudioDataBlock audio = cea.getAudioDataBlock(0);
    // Fills the block until an add is refused, so the loop relies on every successful add using up
    // room. The new descriptor is the last one, at count - 1.
    while (audio.addNewDescriptor()) {
        audio.getDescriptor(audio.getDescriptorCount() - 1).setMaxChannelCount(8);
    }
    // Descriptors take 3 bytes each, so 31 payload bytes hold at most 10; index 40 is always a
    // write to a missing one.
    audio.getDescriptor(40).setFormatCode(2);
    cea.getAudioDataBlock(7).initialize();
    CeaVideoDataBlock video = cea.getVideoDataBlock(0);
    while (video.addVideoDescriptor(CeaShortVideoDescriptor(16, true))) {
    }
    cea.getSpeakerAllocationDataBlock(0).setSpeakerPresent(0x0104, true);
    CeaYCbCr420CapabilityMapDataBlock map(
        cea.getDataBlockView(cea.getExtendedDataBlock(CeaDataBlockBase::yCbCr420CapabilityMap, 0)));
    // Index 239 is bit 7 of byte 29 (29 * 8 + 7), the very last bit of the largest possible map; a
    // shorter map does not contain it.
    map.setYCbCr420SupportForVicIdx(239, true);
    CeaVideoFormatPreferenceDataBlock preference(
        cea.getDataBlockView(cea.getExtendedDataBlock(CeaDataBlockBase::videoFormatPreference, 0)));
    // 40 adds are more than any block can hold, so the later ones always meet a full block.
    for (unsigned i = 0; i < 40; ++i) {
        preference.addNextPreferredDtd(1);
    }
    CeaHdrStaticMetadataDataBlock(
        cea.getDataBlockView(cea.getExtendedDataBlock(CeaDataBlockBase::hdrStaticMetadata, 0)))
        .initialize(3);
    // A timing takes 18 bytes, so a 128-byte block has room for 6 at most and index 9 never
    // exists.
    EdidDetailedTimingDescriptor missing = cea.getDetailedTimingDescriptor(9);
    missing.setPixelClock(14850);
    missing.setHorizontalAddressablePixelCnt(1920);
    missing.setDigitalSepareteSync(true, true);
    // The start of the area is changed before slot 0 is looked up and added, so both calls work
    // with the new start.
    cea.setDetailedTimingAreaStartToMinimum();
    cea.addDetailedTiming(cea.getDetailedTimingDescriptor(0));
    cea.recalculateChsum();
}

void writeDisplayId(DisplayIdStructure displayId)
{
    DisplayIdProductIdentificationDataBlock product = displayId.getProductIdentificationDataBlock();
    unsigned char name[DisplayIdProductIdentificationDataBlock::kMaxNameLength] = {};
    // Damaged images refuse some of these writes; only that nothing breaks
    // counts here.
    product.setProductName(name, sizeof(name)).ignoreErrorCheck();
    // A short name straight after one of the maximum length makes the block shrink its name as
    // well as grow it.
    product.setProductName(name, 3).ignoreErrorCheck();
    product.setYearOfManufacture(20).ignoreErrorCheck();
    DisplayIdDetailedTimingDataBlock timings = displayId.getDetailedTimingDataBlock();
    DisplayIdTypeIDetailedTimingDescriptor descriptor;
    descriptor.setPreferredDetailedTiming(true);
    // Adds timings until the first error, so each success must use up space for the loop to end.
    while (!timings.addDetailedTimingDescriptor(descriptor).hasError()) {
    }
    displayId.recalculateChsum();
}

// The older model over the image's first 256 bytes: every text into a
// buffer of exactly its named size, on the heap where the sanitizer sees
// its end. Gives "" or what went wrong.
std::string exerciseOldModel(const unsigned char* image, Reader* r)
{
    using Data = EdidOld::EdidData;
    const std::unique_ptr<Data> data(new Data(image));
    // Taken from the raw image, as the expected answer for the validity checks below: once
    // checksums are right, the older model should be valid exactly when this header matches.
    const bool headerValid = std::memcmp(image, EdidOld::FactoryEdidList::edidHeader,
                                         sizeof(EdidOld::FactoryEdidList::edidHeader)) == 0;
    r->add(data->isValid());
    const std::unique_ptr<unsigned char[]> name(new unsigned char[Data::kNameSize]);
    data->getName(name.get());
    r->add(name[0]);
    const std::unique_ptr<unsigned char[]> line(new unsigned char[Data::kNameLineSize]);
    for (unsigned char n = 0; n < 3; ++n) {
        data->getNameLines(line.get(), n);
        r->add(line[0]);
    }
    const std::unique_ptr<char[]> dump(new char[EdidOld::kPrintSize]);
    EdidOld::PrintEDID(data.get(), dump.get());
    r->add(static_cast<unsigned char>(dump[EdidOld::kPrintSize - 2]));
    EdidOld::DisplayCapabilities caps{};
    r->add(data->parseCEA(&caps) + caps.lpcmSampleRates);
    EdidOld::CompressedEdid_t compressed{};
    r->add(data->compress(&compressed) + compressed.length);
    // Only 7 of the 8 bytes are filled, so the last stays zero and ends the string whatever the
    // image holds.
    char number[8] = {};
    std::memcpy(number, image, sizeof(number) - 1);
    r->add(EdidOld::getEdidNumber(number));
    // Both recalculate the checksums: then only the header decides.
    if (data->stripHdmiSupport() && data->isValid() != headerValid) {
        return "the image stripped of its vendor block has wrong checksums";
    }
    r->add(data->getName().size());
    data->calcCheckSum();
    return data->isValid() == headerValid ? "" : "the recalculated checksums are wrong";
}

// Keeps the reads from being optimised away.
volatile unsigned long long sink = 0;

// Failed look-ups share these bytes, so one stray write would make later look-ups of missing
// blocks return non-zero data.
std::string checkDummyIsZero()
{
    const unsigned char* dummy = CeaExtension::getDummyDescriptorPtr();
    for (unsigned i = 0; i < CeaExtension::kDummySize; ++i) {
        if (dummy[i] != 0) {
            return "the shared zero bytes of failed look-ups changed";
        }
    }
    return "";
}

}  // namespace

std::string run(unsigned char* image)
{
    Edid edid(image);
    Reader reader;
    readBaseBlock(edid, &reader);
    // The two calls may run in either order. That is fine because both take the image as const and
    // only add to the sum.
    const std::string summaries = readSummaries(image, &reader) + exerciseOldModel(image, &reader);
    // The pointers are gathered before any write, so changed bytes cannot redirect them. The first
    // two are fixed positions that ignore what the base block says; the other two come from
    // look-ups and may name the same blocks, which are then read and written more than once.
    unsigned char* blocks[] = {image + Edid::kBlockSize, image + 2 * Edid::kBlockSize,
                               edid.getExtensionData(),
                               edid.getDisplayIdDataIgnoreExtensionCount()};
    for (unsigned char* block : blocks) {
        readCea(CeaExtension(block), &reader);
        readDisplayId(DisplayIdStructure(block), &reader);
    }
    // A separate loop, so that every block has been read in its incoming state before any is
    // changed. The DisplayID setters then work on bytes the CEA setters have just altered.
    for (unsigned char* block : blocks) {
        writeCea(CeaExtension(block));
        writeDisplayId(DisplayIdStructure(block));
    }
    edid.recalculateChecksum();
    readBaseBlock(edid, &reader);
    sink = reader.sum;
    // Messages are joined, so several failures can appear in one string.
    return summaries + checkDummyIsZero();
}

}  // namespace EdidViewExerciser
