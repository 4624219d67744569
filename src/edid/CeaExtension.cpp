/*
 * Reads and edits a 128-byte CEA extension in place. Byte 2 steers everything: it ends the data
 * block area and starts the detailed timing slots, so changing it moves both. Walks start at
 * firstDataBlock() and step with getNextDataBlock(), both bounded by liesInDataBlockArea(), and
 * the typed look-ups wrap the result in a bounded view or in one over the shared zero bytes. Data
 * blocks go in first, then setDetailedTimingAreaStartToMinimum() opens the rest for timings.
 * Adding blocks or timings leaves the checksum byte alone, so recalculateChsum() comes last.
 */
#include "edid/CeaExtension.h"

#include "edid/EdidBits.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned kDtdAreaByte = 2;
constexpr unsigned kFlagsByte = 3;
constexpr unsigned char kHdmiOui[] = {0x03, 0x0C, 0x00};
constexpr unsigned char kHdmiForumHeader[] = {0xD8, 0x5D, 0xC4, 0x01};

// Pointers into different arrays have no defined order under <, so the range checks compare them
// as integers.
std::uintptr_t address(const unsigned char* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

bool contentStartsWith(const CeaDataBlockBase& block, const unsigned char* bytes, unsigned count)
{
    // getContentByte() gives 0 past the end, and kHdmiOui ends in 0x00: without this check a block
    // with only the content 03 0C would match.
    if (block.getContentLengthInside() < count) {
        return false;
    }
    for (unsigned i = 0; i < count; ++i) {
        if (block.getContentByte(i) != bytes[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

const unsigned char CeaExtension::dummyDescriptor[CeaExtension::kDummySize] = {};

bool CeaExtension::isDummyDescriptor(const unsigned char* p)
{
    return address(p) >= address(dummyDescriptor) &&
           address(p) < address(dummyDescriptor) + kDummySize;
}

unsigned char* CeaExtension::dummyDescriptorBytes()
{
    return const_cast<unsigned char*>(dummyDescriptor);
}

// Writes only bytes 0 to 2 and the checksum. The flags and the bytes from 4 on keep their values,
// so in a buffer that was not cleared old blocks stay visible.
void CeaExtension::initialize()
{
    data_[0] = kTag;
    data_[1] = kRevision;
    data_[kDtdAreaByte] = 0;
    recalculateChsum();
}

bool CeaExtension::initialize(unsigned dtdSlots)
{
    // Six slots start the timings at 127 - 108 = 19; a seventh would give 127 - 126 = 1, inside
    // the header.
    if (dtdSlots > kMaxDetailedTimingSlots) {
        return false;
    }
    // The zeros are needed later: a zero header byte marks free space for
    // getFreeSpaceForDataBlock() and ends a walk.
    std::memset(data_, 0, kBlockSize);
    initialize();
    data_[kDtdAreaByte] =
        dtdSlots == 0 ? 0 : static_cast<unsigned char>(kChecksumByte - 18 * dtdSlots);
    return true;
}

void CeaExtension::setFlag(unsigned mask, bool on)
{
    EdidBits::set(&data_[kFlagsByte], mask, on);
}

bool CeaExtension::setNativeFormatCount(unsigned char count)
{
    if (count > kNativeFormatLimit) {
        return false;
    }
    EdidBits::replace(&data_[kFlagsByte], 0x0F, count);
    return true;
}

// Offsets 0 to 3 and above 127 mean there is no timing area; the data blocks then run up to the
// checksum. Offset 4 is valid and leaves no room for data blocks.
bool CeaExtension::hasDetailedTimingArea() const
{
    const unsigned d = data_[kDtdAreaByte];
    return d >= kFirstDataBlock && d <= kChecksumByte;
}

unsigned char* CeaExtension::getFirstByteAfterDataBlocks() const
{
    return data_ + (hasDetailedTimingArea() ? data_[kDtdAreaByte] : kChecksumByte);
}

bool CeaExtension::liesInDataBlockArea(const unsigned char* block) const
{
    const std::uintptr_t start = address(data_) + kFirstDataBlock;
    const std::uintptr_t end = address(getFirstByteAfterDataBlocks());
    const std::uintptr_t at = address(block);
    // The order of the tests keeps the header byte from being read for null or for an address
    // outside the area. With the area ending at 127, a block at 120 may have length 6 (120 + 7 =
    // 127) but not 7.
    return block != nullptr && at >= start && at < end &&
           at + CeaDataBlockBase(const_cast<unsigned char*>(block)).getLenRaw() + 1 <= end;
}

unsigned char* CeaExtension::firstDataBlock() const
{
    unsigned char* first = data_ + kFirstDataBlock;
    return liesInDataBlockArea(first) ? first : nullptr;
}

unsigned char* CeaExtension::getNextDataBlock(const unsigned char* block) const
{
    if (!liesInDataBlockArea(block)) {
        return nullptr;
    }
    const CeaDataBlockBase current(const_cast<unsigned char*>(block));
    // A zero header ends the walk here, one step after it was returned: callers can meet it once
    // as a block with tag none.
    if (current.getTag() == CeaDataBlockBase::none) {
        return nullptr;
    }
    unsigned char* next = const_cast<unsigned char*>(block) + current.getLenRaw() + 1;
    return liesInDataBlockArea(next) ? next : nullptr;
}

unsigned char* CeaExtension::getNextDataBlock(CeaDataBlockBase::CeaDataBlockTag_t tag,
                                              const unsigned char* block) const
{
    for (unsigned char* p = getNextDataBlock(block); p != nullptr; p = getNextDataBlock(p)) {
        if (CeaDataBlockBase(p).getTag() == tag) {
            return p;
        }
    }
    return nullptr;
}

unsigned char* CeaExtension::getDataBlock(CeaDataBlockBase::CeaDataBlockTag_t tag, unsigned n) const
{
    for (unsigned char* p = firstDataBlock(); p != nullptr; p = getNextDataBlock(p)) {
        // n drops only on a tag match, because && skips it otherwise: for n = 1 the first match
        // lowers it to 0 and the second is returned.
        if (CeaDataBlockBase(p).getTag() == tag && n-- == 0) {
            return p;
        }
    }
    return nullptr;
}

unsigned CeaExtension::getDataBlockCount(CeaDataBlockBase::CeaDataBlockTag_t tag) const
{
    unsigned count = 0;
    for (unsigned char* p = firstDataBlock(); p != nullptr; p = getNextDataBlock(p)) {
        if (CeaDataBlockBase(p).getTag() == tag) {
            ++count;
        }
    }
    return count;
}

bool CeaExtension::hasDataBlock(CeaDataBlockBase::CeaDataBlockTag_t tag) const
{
    return getDataBlock(tag, 0) != nullptr;
}

// The block at byte 4 is compared whatever its tag; after it only blocks
// with tag 7 are.
unsigned char* CeaExtension::getExtendedDataBlock(CeaDataBlockBase::CeaExtendedTag_t ext,
                                                  unsigned n) const
{
    unsigned char* first = firstDataBlock();
    for (unsigned char* p = first; p != nullptr; p = getNextDataBlock(p)) {
        const CeaDataBlockBase block = getDataBlockView(p);
        const bool visited = p == first || block.getTag() == CeaDataBlockBase::extended;
        if (visited && block.getExtendedTag() == ext && n-- == 0) {
            return p;
        }
    }
    return nullptr;
}

unsigned CeaExtension::getExtendedDataBlockCount(CeaDataBlockBase::CeaExtendedTag_t ext) const
{
    unsigned count = 0;
    while (getExtendedDataBlock(ext, count) != nullptr) {
        ++count;
    }
    return count;
}

bool CeaExtension::hasExtendedDataBlock(CeaDataBlockBase::CeaExtendedTag_t ext) const
{
    return getExtendedDataBlock(ext, 0) != nullptr;
}

CeaDataBlockBase CeaExtension::getDataBlockView(unsigned char* block) const
{
    if (!liesInDataBlockArea(block)) {
        return CeaDataBlockBase(dummyDescriptorBytes());
    }
    const std::uintptr_t room = address(getFirstByteAfterDataBlocks()) - address(block);
    return CeaDataBlockBase(block, static_cast<unsigned>(room));
}

CeaAudioDataBlock CeaExtension::getAudioDataBlock(unsigned n) const
{
    return CeaAudioDataBlock(getDataBlockView(getDataBlock(CeaDataBlockBase::audio, n)));
}

CeaVideoDataBlock CeaExtension::getVideoDataBlock(unsigned n) const
{
    return CeaVideoDataBlock(getDataBlockView(getDataBlock(CeaDataBlockBase::video, n)));
}

CeaSpeakerAllocationDataBlock CeaExtension::getSpeakerAllocationDataBlock(unsigned n) const
{
    return CeaSpeakerAllocationDataBlock(
        getDataBlockView(getDataBlock(CeaDataBlockBase::speakerAllocation, n)));
}

bool CeaExtension::isHdmiBlock(unsigned char* block) const
{
    return contentStartsWith(getDataBlockView(block), kHdmiOui, sizeof(kHdmiOui));
}

bool CeaExtension::isHdmiForumBlock(unsigned char* block) const
{
    return contentStartsWith(getDataBlockView(block), kHdmiForumHeader, sizeof(kHdmiForumHeader));
}

CeaHdmiVendorSpecificDataBlock CeaExtension::getHdmiVendorSpecificDataBlock(unsigned n) const
{
    unsigned char* block = nullptr;
    for (unsigned j = 0; (block = getDataBlock(CeaDataBlockBase::vendorSpecific, j)) != nullptr;
         ++j) {
        // j numbers all vendor specific blocks, n only the HDMI ones among them, so blocks of
        // other vendors do not shift n.
        if (isHdmiBlock(block) && n-- == 0) {
            return CeaHdmiVendorSpecificDataBlock(getDataBlockView(block));
        }
    }
    return CeaHdmiVendorSpecificDataBlock(getDataBlockView(nullptr));
}

CeaHdmiForumVendorSpecificDataBlock CeaExtension::getHdmiForumVendorSpecificDataBlock() const
{
    unsigned char* block = nullptr;
    for (unsigned j = 0; (block = getDataBlock(CeaDataBlockBase::vendorSpecific, j)) != nullptr;
         ++j) {
        if (isHdmiForumBlock(block)) {
            return CeaHdmiForumVendorSpecificDataBlock(getDataBlockView(block));
        }
    }
    return CeaHdmiForumVendorSpecificDataBlock(getDataBlockView(nullptr));
}

unsigned char* CeaExtension::getFreeSpaceForDataBlock() const
{
    if (data_[kDtdAreaByte] == kFirstDataBlock) {
        return nullptr;
    }
    unsigned char* end = getFirstByteAfterDataBlocks();
    for (unsigned char* p = data_ + kFirstDataBlock; p < end;) {
        const CeaDataBlockBase block(p);
        if (block.getTag() == CeaDataBlockBase::none) {
            return p;
        }
        // An overlong length carries p past the end, which ends the loop with null: nothing behind
        // such a block counts as free.
        p += block.getLenRaw() + 1;
    }
    return nullptr;
}

bool CeaExtension::addDataBlock(CeaDataBlockBase block)
{
    unsigned char* free = getFreeSpaceForDataBlock();
    if (free == nullptr) {
        return false;
    }
    const std::uintptr_t room = address(getFirstByteAfterDataBlocks()) - address(free);
    return block.copyTo(free, static_cast<unsigned>(room));
}

void CeaExtension::setDetailedTimingAreaStartToMinimum()
{
    // If the blocks end at byte 40, free is at 41 and the timings start there. Afterwards
    // addDataBlock() finds no room, so the data blocks must be in place before. With no free byte
    // the old offset stays.
    const unsigned char* free = getFreeSpaceForDataBlock();
    if (free != nullptr) {
        data_[kDtdAreaByte] = static_cast<unsigned char>(free - data_);
    }
}

unsigned CeaExtension::getDetailedTimingSlotCount() const
{
    // The division drops the remainder: from offset 41 there are 86 bytes, which make 4 slots and
    // 14 bytes of padding.
    return hasDetailedTimingArea()
               ? (kChecksumByte - data_[kDtdAreaByte]) / EdidDetailedTimingDescriptor::kSize
               : 0u;
}

unsigned char* CeaExtension::getDetailedTimingSlot(unsigned i) const
{
    if (i >= getDetailedTimingSlotCount()) {
        return nullptr;
    }
    return data_ + data_[kDtdAreaByte] + EdidDetailedTimingDescriptor::kSize * i;
}

// Counts up to the first invalid slot; a valid one behind a gap is not counted, though
// getDetailedTimingDescriptor() still returns it.
unsigned CeaExtension::getValidDetailedTimingCount() const
{
    unsigned count = 0;
    while (count < getDetailedTimingSlotCount() &&
           EdidDetailedTimingDescriptor(getDetailedTimingSlot(count)).isValid()) {
        ++count;
    }
    return count;
}

EdidDetailedTimingDescriptor CeaExtension::getDetailedTimingDescriptor(unsigned i) const
{
    unsigned char* slot = getDetailedTimingSlot(i);
    if (slot == nullptr || !EdidDetailedTimingDescriptor(slot).isValid()) {
        return EdidDetailedTimingDescriptor(dummyDescriptorBytes());
    }
    return EdidDetailedTimingDescriptor(slot);
}

// Fills the first slot that does not hold a valid timing. False means the slots are full or there
// are none, as is the case while byte 2 is 0.
bool CeaExtension::addDetailedTiming(EdidDetailedTimingDescriptor dtd)
{
    for (unsigned i = 0; i < getDetailedTimingSlotCount(); ++i) {
        unsigned char* slot = getDetailedTimingSlot(i);
        if (!EdidDetailedTimingDescriptor(slot).isValid()) {
            std::memmove(slot, dtd.getDataRaw(), EdidDetailedTimingDescriptor::kSize);
            return true;
        }
    }
    return false;
}

bool CeaExtension::isChsumValid() const
{
    return EdidBits::sumsToZero(data_, kBlockSize);
}

void CeaExtension::recalculateChsum()
{
    // For a cleared block after initialize() the bytes sum to 2 + 3 = 5, so the checksum is 251
    // and all 128 bytes add up to 256.
    data_[kChecksumByte] = EdidBits::checksumOf(data_, kChecksumByte);
}

bool CeaExtension::isValid() const
{
    if (data_[0] != kTag || data_[1] != kRevision || !isChsumValid()) {
        return false;
    }
    for (unsigned n = 0; n < getDataBlockCount(CeaDataBlockBase::video); ++n) {
        if (!getVideoDataBlock(n).isValid()) {
            return false;
        }
    }
    for (unsigned n = 0; n < getDataBlockCount(CeaDataBlockBase::audio); ++n) {
        if (!getAudioDataBlock(n).isValid()) {
            return false;
        }
    }
    for (unsigned n = 0; n < getDataBlockCount(CeaDataBlockBase::speakerAllocation); ++n) {
        if (!getSpeakerAllocationDataBlock(n).isValid()) {
            return false;
        }
    }
    // The bound counts vendor specific blocks of all kinds while the look-up numbers only the HDMI
    // ones, so surplus numbers land on the view over the zero bytes. The header check keeps such
    // views from being judged.
    for (unsigned n = 0; n < getDataBlockCount(CeaDataBlockBase::vendorSpecific); ++n) {
        const CeaHdmiVendorSpecificDataBlock hdmi = getHdmiVendorSpecificDataBlock(n);
        if (hdmi.isHeaderValid() && !hdmi.isValid()) {
            return false;
        }
    }
    const CeaHdmiForumVendorSpecificDataBlock forum = getHdmiForumVendorSpecificDataBlock();
    return !forum.isHeaderValid() || forum.isValid();
}
