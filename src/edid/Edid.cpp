/*
 * Checks, copies and searches a 384-byte EDID image through the pointer in data_. Extension
 * look-ups turn a tag into a block index, counted or uncounted, and blockData turns that index
 * into an address. isValid combines header, base checksum, descriptors and extensions, then
 * applies stricter descriptor rules to version 1.3. Edits don't update checksums by themselves, so
 * recalculateChecksum has to follow the last change.
 */
#include "edid/Edid.h"

#include "edid/CeaExtension.h"
#include "edid/DisplayIdStructure.h"
#include "edid/EdidBits.h"
#include "edid/EdidColorManagementDataDescriptor.h"
#include "edid/EdidColorPointDescriptor.h"
#include "edid/EdidCvt3ByteCodeDescriptors.h"
#include "edid/EdidDescriptorIdentifier.h"
#include "edid/EdidDetailedTimingDescriptor.h"
#include "edid/EdidDisplayRangeLimitsAndTimingDescriptor.h"
#include "edid/EdidDummyDescriptor.h"
#include "edid/EdidEstablishedTimings3Descriptor.h"
#include "edid/EdidStandardTimingsDescriptor.h"
#include "edid/EdidStringDescriptor.h"

#include <cstring>

namespace {

constexpr unsigned char kHeader[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

bool isDescriptorValid(unsigned char* descriptor)
{
    // The type read from the descriptor picks the class that validates it; a type without a case
    // here makes the descriptor invalid, and with it the whole image.
    switch (EdidDescriptorIdentifier(descriptor).getDescriptorType()) {
        case EdidDescriptorIdentifier::dummy:
            return EdidDummyDescriptor(descriptor).isValid();
        case EdidDescriptorIdentifier::string:
            return EdidStringDescriptor(descriptor).isValid();
        case EdidDescriptorIdentifier::establishedTimings3:
            return EdidEstablishedTimings3Descriptor(descriptor).isValid();
        case EdidDescriptorIdentifier::cvt3ByteCodes:
            return EdidCvt3ByteCodeDescriptors(descriptor).isValid();
        case EdidDescriptorIdentifier::colorManagement:
            return EdidColorManagementDataDescriptor(descriptor).isValid();
        case EdidDescriptorIdentifier::standardTimings:
            return EdidStandardTimingsDescriptor(descriptor).isValid();
        case EdidDescriptorIdentifier::colorPoint:
            return EdidColorPointDescriptor(descriptor).isValid();
        case EdidDescriptorIdentifier::rangeLimits:
            return EdidDisplayRangeLimitsAndTimingDescriptor(descriptor).isValid();
        case EdidDescriptorIdentifier::detailedTiming:
            return EdidDetailedTimingDescriptor(descriptor).isValid();
        default:
            return false;
    }
}

}  // namespace

void Edid::clear()
{
    std::memset(data_, 0, kSize);
}

void Edid::initialize()
{
    clear();
    // Leaves the checksum byte at 0 although the header bytes add up to 1530, or 250 modulo 256,
    // so the base checksum doesn't hold until recalculateChecksum runs.
    std::memcpy(data_, kHeader, sizeof(kHeader));
}

void Edid::copyTo(unsigned char* dst) const
{
    // memmove allows dst to overlap the image; dst must have room for all 384 bytes, whatever the
    // extension count is.
    std::memmove(dst, data_, kSize);
}

void Edid::loadFrom(const Edid* other)
{
    std::memmove(data_, other->data_, kSize);
}

bool Edid::isHeaderValid() const
{
    return std::memcmp(data_, kHeader, sizeof(kHeader)) == 0;
}

bool Edid::isBaseChecksumValid() const
{
    return EdidBits::sumsToZero(data_, kBlockSize);
}

// Without a counted CEA block the extension data is the base block again,
// so the result is that of the base block alone.
bool Edid::isHeaderAndChecksumValid() const
{
    if (!isHeaderValid() || !isBaseChecksumValid()) {
        return false;
    }
    // Sums the first counted CEA block. A counted DisplayID block isn't examined here;
    // isExtensionBlockValid does that.
    return getExtensionCount() == 0 || EdidBits::sumsToZero(getExtensionDataConst(), kBlockSize);
}

// The uncounted DisplayID block is left alone: its writer sums it itself.
void Edid::recalculateChecksum()
{
    // The sum takes in the extension count in byte 126, so the count must be final before this
    // runs. The same count decides which extension blocks are summed below.
    data_[kChecksumByte] = EdidBits::checksumOf(data_, kChecksumByte);
    if (hasCeaExtension()) {
        CeaExtension(getExtensionData()).recalculateChsum();
    }
    if (hasDisplayId()) {
        DisplayIdStructure(getDisplayIdData()).recalculateChsum();
    }
}

// Counted blocks only, and never more than the two the image holds.
int Edid::getExtensionIndex(unsigned char tag) const
{
    const unsigned count = getExtensionCount();
    // The first match wins. Index 0 is the block at byte 128 and index 1 the one at 256; a count
    // of 5 still stops after index 1.
    for (unsigned i = 0; i < count && i < kExtensionBlocks; ++i) {
        if (data_[kBlockSize * (i + 1)] == tag) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int Edid::getExtensionIndexIgnoreExtensionCount(unsigned char tag) const
{
    // Looks at both blocks even when the count is 0, so a match may be a block that byte 126 does
    // not announce.
    for (unsigned i = 0; i < kExtensionBlocks; ++i) {
        if (data_[kBlockSize * (i + 1)] == tag) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool Edid::hasExtensionIgnoreExtensionCount(unsigned char tag) const
{
    return getExtensionIndexIgnoreExtensionCount(tag) >= 0;
}

bool Edid::hasDisplayIdIgnoreExtensionCount() const
{
    return hasExtensionIgnoreExtensionCount(edidExtensionDisplayId);
}

unsigned char* Edid::blockData(int index) const
{
    // -1 from a failed look-up gives the base block, never null. Callers that mean to write to an
    // extension should test the index or the matching has-method first, or they would write over
    // the base block.
    return index < 0 ? data_ : data_ + kBlockSize * (static_cast<unsigned>(index) + 1);
}

unsigned char* Edid::getExtensionData() const
{
    return blockData(getExtensionIndex(edidExtensionCea));
}

unsigned char* Edid::getDisplayIdData() const
{
    return blockData(getExtensionIndex(edidExtensionDisplayId));
}

unsigned char* Edid::getDisplayIdDataIgnoreExtensionCount() const
{
    return blockData(getExtensionIndexIgnoreExtensionCount(edidExtensionDisplayId));
}

unsigned char* Edid::getFirstEmptyExtensionData() const
{
    // Searches counted blocks, so a block with an empty tag is found once the extension count
    // covers it; with a count of 0 the result is the start of the image.
    return blockData(getExtensionIndex(edidExtensionEmpty));
}

bool Edid::isValid() const
{
    if (!isHeaderValid() || !isBaseChecksumValid() || !isDescriptorBlocksValid() ||
        !isExtensionBlockValid()) {
        return false;
    }
    const EdidVersion version = getVersionInfoConst();
    // The extra rules apply to version 1 revision 3 alone; other versions pass on the general
    // checks.
    const bool v13 = version.getVersion() == 1 && version.getRevision() == 3;
    return !v13 || isValidEdidV13();
}

bool Edid::isDescriptorBlocksValid() const
{
    for (unsigned i = 0; i < kDescriptorCount; ++i) {
        if (!isDescriptorValid(descriptorAt(i))) {
            return false;
        }
    }
    return true;
}

bool Edid::isExtensionBlockValid() const
{
    // A count above 2 announces blocks the image can't hold. It is refused here because the
    // look-ups just cap it silently.
    if (getExtensionCount() > kExtensionBlocks) {
        return false;
    }
    if (hasCeaExtension() && !CeaExtension(getExtensionData()).isValid()) {
        return false;
    }
    // An uncounted DisplayID block has no effect on the result, since hasDisplayId goes by the
    // count.
    return !hasDisplayId() || DisplayIdStructure(getDisplayIdData()).isValid();
}

bool Edid::isValidEdidV13() const
{
    using Type = EdidDescriptorIdentifier::DescriptorType_t;
    Type types[kDescriptorCount];
    for (unsigned i = 0; i < kDescriptorCount; ++i) {
        types[i] = EdidDescriptorIdentifier(descriptorAt(i)).getDescriptorType();
    }
    // Slot 0 must be a detailed timing and slots 2 and 3 must not be; slot 1 may be either.
    // Timing, timing, range limits, name is one order that passes.
    if (types[0] != EdidDescriptorIdentifier::detailedTiming ||
        types[2] == EdidDescriptorIdentifier::detailedTiming ||
        types[3] == EdidDescriptorIdentifier::detailedTiming) {
        return false;
    }
    bool rangeLimitsSeen = false;
    bool monitorNameSeen = false;
    for (unsigned i = 1; i < kDescriptorCount; ++i) {
        unsigned char* descriptor = descriptorAt(i);
        if (types[i] == EdidDescriptorIdentifier::establishedTimings3 ||
            types[i] == EdidDescriptorIdentifier::cvt3ByteCodes) {
            return false;
        }
        // The first range limits descriptor is enough to meet the requirement, but one that
        // carries CVT data fails the image.
        if (types[i] == EdidDescriptorIdentifier::rangeLimits && !rangeLimitsSeen) {
            rangeLimitsSeen = true;
            if (EdidDisplayRangeLimitsAndTimingDescriptor(descriptor).getExtensionType() ==
                EdidDisplayRangeLimitsAndTimingDescriptor::cvt) {
                return false;
            }
        }
        // The string type alone does not tell which text this is, so the tag in byte 3 must also
        // mark it as the monitor name.
        if (types[i] == EdidDescriptorIdentifier::string &&
            descriptor[3] == EdidDescriptorIdentifier::kTagMonitorName) {
            monitorNameSeen = true;
        }
    }
    // Both descriptors are required, so two of the three slots after the first are already spoken
    // for.
    return rangeLimitsSeen && monitorNameSeen;
}
