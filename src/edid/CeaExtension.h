#pragma once

#include "edid/CeaAudioDataBlock.h"
#include "edid/CeaDataBlockBase.h"
#include "edid/CeaHdmiForumVendorSpecificDataBlock.h"
#include "edid/CeaHdmiVendorSpecificDataBlock.h"
#include "edid/CeaSpeakerAllocationDataBlock.h"
#include "edid/CeaVideoDataBlock.h"
#include "edid/EdidDetailedTimingDescriptor.h"

// The CEA-861 extension block (128 bytes): header flags, the data block
// collection from byte 4 to the offset in byte 2, the detailed timings
// behind it and the checksum in byte 127.
//
// Blocks come from sinks and users, so every walk keeps to the data block
// area whatever the length bytes say: a block whose bytes would run past
// the area is not a block, and ends the walk like a zero header does.
class CeaExtension
{
public:
    static constexpr unsigned kBlockSize = 128;
    static constexpr unsigned char kTag = 0x02;
    static constexpr unsigned char kRevision = 3;
    static constexpr unsigned kFirstDataBlock = 4;
    static constexpr unsigned kChecksumByte = 127;
    static constexpr unsigned kMaxDetailedTimingSlots = 6;
    static constexpr unsigned char kNativeFormatLimit = 15;
    static constexpr unsigned kDummySize = 32;

    // Shared, read-only zero bytes behind every typed look-up that finds
    // nothing. Views over them refuse to write, so they stay zero.
    static const unsigned char dummyDescriptor[kDummySize];
    static const unsigned char* getDummyDescriptorPtr() { return dummyDescriptor; }
    static bool isDummyDescriptor(const unsigned char* p);
    // The same bytes typed for the view constructors; never written.
    static unsigned char* dummyDescriptorBytes();

    explicit CeaExtension(unsigned char* block) : data_(block) {}

    void initialize();
    bool initialize(unsigned dtdSlots);
    unsigned char* getData() const { return data_; }

    unsigned char getRevision() const { return data_[1]; }
    void setRevision(unsigned char revision) { data_[1] = revision; }
    bool isUnderscanItByDefault() const { return (data_[3] & 0x80u) != 0; }
    void setUnderscanItByDefault(bool on) { setFlag(0x80, on); }
    bool isBasicAudioSupported() const { return (data_[3] & 0x40u) != 0; }
    void setBasicAudioSupport(bool on) { setFlag(0x40, on); }
    bool isYCrCb444Supported() const { return (data_[3] & 0x20u) != 0; }
    void setYCrCb444Support(bool on) { setFlag(0x20, on); }
    bool isYCrCb422Supported() const { return (data_[3] & 0x10u) != 0; }
    void setYCrCb422Support(bool on) { setFlag(0x10, on); }
    unsigned char getNativeFormatCount() const { return data_[3] & 0x0Fu; }
    bool setNativeFormatCount(unsigned char count);

    unsigned getDataBlockCount(CeaDataBlockBase::CeaDataBlockTag_t tag) const;
    bool hasDataBlock(CeaDataBlockBase::CeaDataBlockTag_t tag) const;
    unsigned char* getDataBlock(CeaDataBlockBase::CeaDataBlockTag_t tag, unsigned n) const;
    unsigned getExtendedDataBlockCount(CeaDataBlockBase::CeaExtendedTag_t ext) const;
    bool hasExtendedDataBlock(CeaDataBlockBase::CeaExtendedTag_t ext) const;
    unsigned char* getExtendedDataBlock(CeaDataBlockBase::CeaExtendedTag_t ext, unsigned n) const;
    // A view of a block found here, bounded by the data block area (over the
    // shared zero bytes for null).
    CeaDataBlockBase getDataBlockView(unsigned char* block) const;

    CeaAudioDataBlock getAudioDataBlock(unsigned n) const;
    CeaVideoDataBlock getVideoDataBlock(unsigned n) const;
    CeaSpeakerAllocationDataBlock getSpeakerAllocationDataBlock(unsigned n) const;
    CeaHdmiVendorSpecificDataBlock getHdmiVendorSpecificDataBlock(unsigned n) const;
    CeaHdmiForumVendorSpecificDataBlock getHdmiForumVendorSpecificDataBlock() const;

    unsigned char* getNextDataBlock(const unsigned char* block) const;
    unsigned char* getNextDataBlock(CeaDataBlockBase::CeaDataBlockTag_t tag,
                                    const unsigned char* block) const;
    unsigned char* getFirstByteAfterDataBlocks() const;
    unsigned char* getFreeSpaceForDataBlock() const;
    bool addDataBlock(CeaDataBlockBase block);
    void setDetailedTimingAreaStartToMinimum();

    unsigned getDetailedTimingSlotCount() const;
    unsigned char* getDetailedTimingSlot(unsigned i) const;
    unsigned getValidDetailedTimingCount() const;
    EdidDetailedTimingDescriptor getDetailedTimingDescriptor(unsigned i) const;
    bool addDetailedTiming(EdidDetailedTimingDescriptor dtd);

    bool isChsumValid() const;
    void recalculateChsum();
    bool isValid() const;

private:
    void setFlag(unsigned mask, bool on);
    bool hasDetailedTimingArea() const;
    unsigned char* firstDataBlock() const;
    bool liesInDataBlockArea(const unsigned char* block) const;
    bool isHdmiBlock(unsigned char* block) const;
    bool isHdmiForumBlock(unsigned char* block) const;

    unsigned char* data_;
};
