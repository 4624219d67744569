/*
 * Lays typed views over a raw EDID image without copying it. Each accessor adds a fixed offset to
 * data_ and hands the address to the class for that part; extension blocks are found by tag
 * instead. The views share the caller's buffer, which must outlive them and hold 384 bytes.
 */
#pragma once

#include "edid/EdidBasicDisplayInfo.h"
#include "edid/EdidColorCharacteristics.h"
#include "edid/EdidEstablishedTimings.h"
#include "edid/EdidStandardTiming.h"
#include "edid/EdidVendorProductInfo.h"
#include "edid/EdidVersion.h"

// Tags of the extension blocks (their first byte).
enum EdidExtensionTag_t : unsigned char {
    // clear and initialize zero the image, so both extension blocks carry this tag afterwards.
    edidExtensionEmpty = 0x00,
    edidExtensionCea = 0x02,
    edidExtensionDisplayId = 0x70,
};

// The view of one 384-byte EDID image: the base block and two extension
// blocks, in a buffer someone else owns. A CEA-861 block is counted in byte
// 126; a DisplayID block may sit uncounted in the next block, where only the
// look-ups that ignore the extension count find it. Whatever byte 126 says,
// no look-up leaves the 384 bytes.
class Edid
{
public:
    static constexpr unsigned kSize = 384;
    static constexpr unsigned kBlockSize = 128;
    static constexpr unsigned kExtensionBlocks = 2;
    static constexpr unsigned kDescriptorCount = 4;
    static constexpr unsigned kStandardTimingCount = 8;
    static constexpr unsigned kExtensionCountByte = 126;
    static constexpr unsigned kChecksumByte = 127;

    // Nothing is checked or written here; the pointer must be valid before any other method is
    // called.
    explicit Edid(unsigned char* data) : data_(data) {}

    // A const Edid fixes the pointer, not the bytes behind it, so this and the other const methods
    // can hand out writable addresses.
    unsigned char* getData() const { return data_; }
    void clear();
    void initialize();
    void copyTo(unsigned char* dst) const;
    void loadFrom(const Edid* other);

    bool isHeaderValid() const;
    bool isBaseChecksumValid() const;
    bool isHeaderAndChecksumValid() const;
    void recalculateChecksum();

    unsigned char getExtensionCount() const { return data_[kExtensionCountByte]; }
    // Changes a byte that the base checksum covers and also changes what the counted look-ups
    // find, so recalculateChecksum is needed afterwards.
    void setExtensionCount(unsigned char count) { data_[kExtensionCountByte] = count; }
    bool hasExtension(unsigned char tag) const { return getExtensionIndex(tag) >= 0; }
    int getExtensionIndex(unsigned char tag) const;
    bool hasCeaExtension() const { return hasExtension(edidExtensionCea); }
    bool hasDisplayId() const { return hasExtension(edidExtensionDisplayId); }
    bool hasExtensionIgnoreExtensionCount(unsigned char tag) const;
    int getExtensionIndexIgnoreExtensionCount(unsigned char tag) const;
    bool hasDisplayIdIgnoreExtensionCount() const;

    // A block that is not found gives the start of the image.
    unsigned char* getExtensionData() const;
    // Adds const to the result; like the writable form, it gives the base block when no CEA block
    // is counted.
    const unsigned char* getExtensionDataConst() const { return getExtensionData(); }
    unsigned char* getDisplayIdData() const;
    const unsigned char* getDisplayIdDataConst() const { return getDisplayIdData(); }
    unsigned char* getDisplayIdDataIgnoreExtensionCount() const;
    const unsigned char* getDisplayIdDataIgnoreExtensionCountConst() const
    {
        return getDisplayIdDataIgnoreExtensionCount();
    }
    unsigned char* getFirstEmptyExtensionData() const;
    const unsigned char* getFirstEmptyExtensionDataConst() const
    {
        return getFirstEmptyExtensionData();
    }

    EdidVendorProductInfo getVendorInfo() { return EdidVendorProductInfo(data_ + 8); }
    // The const on the returned view stops callers from using its non-const methods directly on
    // the result.
    const EdidVendorProductInfo getVendorInfoConst() const
    {
        return EdidVendorProductInfo(data_ + 8);
    }
    EdidVersion getVersionInfo() { return EdidVersion(data_ + 18); }
    const EdidVersion getVersionInfoConst() const { return EdidVersion(data_ + 18); }
    EdidBasicDisplayInfo getBasicDisplayInfo() { return EdidBasicDisplayInfo(data_ + 20); }
    const EdidBasicDisplayInfo getBasicDisplayInfoConst() const
    {
        return EdidBasicDisplayInfo(data_ + 20);
    }
    EdidColorCharacteristics getColorCharacteristics()
    {
        return EdidColorCharacteristics(data_ + 25);
    }
    const EdidColorCharacteristics getColorCharacteristicsConst() const
    {
        return EdidColorCharacteristics(data_ + 25);
    }
    EdidEstablishedTimings getEstablishedTiming() { return EdidEstablishedTimings(data_ + 35); }
    const EdidEstablishedTimings getEstablishedTimingConst() const
    {
        return EdidEstablishedTimings(data_ + 35);
    }
    // The index wraps instead of failing: 8 gives the first timing again.
    EdidStandardTiming getStandardTiming(unsigned i) { return EdidStandardTiming(standardAt(i)); }
    const EdidStandardTiming getStandardTimingConst(unsigned i) const
    {
        return EdidStandardTiming(standardAt(i));
    }
    unsigned char* getDescriptor(unsigned i) { return descriptorAt(i); }
    const unsigned char* getDescriptorConst(unsigned i) const { return descriptorAt(i); }

    bool isValid() const;
    bool isDescriptorBlocksValid() const;
    bool isExtensionBlockValid() const;
    bool isValidEdidV13() const;

private:
    unsigned char* blockData(int index) const;
    unsigned char* standardAt(unsigned i) const
    {
        // Eight two-byte entries from byte 38 end at byte 53, right before the descriptors. The
        // modulo keeps any index inside that range.
        return data_ + 38 + 2 * (i % kStandardTimingCount);
    }
    unsigned char* descriptorAt(unsigned i) const
    {
        // Four 18-byte slots begin at 54, 72, 90 and 108 and end at byte 125, just before the
        // extension count. Index 5 wraps to slot 1.
        return data_ + 54 + 18 * (i % kDescriptorCount);
    }

    // Not owned: this class neither allocates nor frees it, and copies of an Edid refer to the
    // same image.
    unsigned char* data_;
};
