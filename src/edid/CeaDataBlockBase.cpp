/*
 * Reads and edits one CEA data block in place: a header byte with the tag in its top three bits
 * and the raw length in the lower five, then the content. In an extended block the raw length also
 * counts the extended tag byte, which the content length leaves out. The room given at
 * construction limits the content accessors and the length setter, whatever the header claims. Set
 * the tag before the length, because setContentLength reads the block's kind from the header.
 */
#include "edid/CeaDataBlockBase.h"

#include "edid/CeaExtension.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char kKnownExtendedTags[] = {0, 1, 2, 3, 4, 5, 6, 13, 14, 15, 16, 17, 18, 32};

// The dummy descriptor is shared, so it gets no room; with room 0 the setters leave its bytes
// alone.
unsigned char roomFor(const unsigned char* block, unsigned room)
{
    if (CeaExtension::isDummyDescriptor(block)) {
        return 0;
    }
    return static_cast<unsigned char>(std::min(room, CeaDataBlockBase::kMaxSize));
}

}  // namespace

CeaDataBlockBase::CeaDataBlockBase(unsigned char* block)
    : data_(block), room_(roomFor(block, kMaxSize))
{}

CeaDataBlockBase::CeaDataBlockBase(unsigned char* block, unsigned room)
    : data_(block), room_(roomFor(block, room))
{}

void CeaDataBlockBase::initialize(CeaDataBlockTag_t tag)
{
    if (room_ >= 1) {
        data_[0] = static_cast<unsigned char>((tag & 0x07u) << 5);
    }
}

void CeaDataBlockBase::initializeExtended(CeaExtendedTag_t extendedTag)
{
    if (room_ >= 2) {
        // Raw length 1 counts the extended tag byte itself, so the content starts out empty.
        data_[0] = static_cast<unsigned char>((extended << 5) | 1u);
        data_[1] = extendedTag;
    }
}

unsigned char CeaDataBlockBase::getContentLength() const
{
    const unsigned char raw = getLenRaw();
    // Raw 3 in an extended block means 2 content bytes; raw 0 stays 0 instead of wrapping to 255.
    return isExtendedTag() && raw != 0 ? static_cast<unsigned char>(raw - 1) : raw;
}

bool CeaDataBlockBase::setContentLength(unsigned n)
{
    const unsigned raw = isExtendedTag() ? n + 1 : n;
    // The extra 1 is the header byte: 2 content bytes in an extended block make raw 3 and need a
    // room of 4. On refusal the header keeps its old length.
    if (raw >= kRawLengthLimit || raw + 1 > room_) {
        return false;
    }
    data_[0] = static_cast<unsigned char>((data_[0] & 0xE0u) | raw);
    return true;
}

// Tag code 6 is reserved and reads like a missing block.
CeaDataBlockBase::CeaDataBlockTag_t CeaDataBlockBase::getTag() const
{
    const unsigned code = data_[0] >> 5;
    return code == 6 ? none : static_cast<CeaDataBlockTag_t>(code);
}

void CeaDataBlockBase::setTag(CeaDataBlockTag_t tag)
{
    if (room_ >= 1) {
        data_[0] = static_cast<unsigned char>((data_[0] & 0x1Fu) | ((tag & 0x07u) << 5));
    }
}

// Without a length byte the extended tag byte is not part of the block.
CeaDataBlockBase::CeaExtendedTag_t CeaDataBlockBase::getExtendedTag() const
{
    if (!isExtendedTag() || getLenRaw() == 0 || room_ < 2) {
        return unknownExtendedTag;
    }
    for (unsigned char known : kKnownExtendedTags) {
        if (data_[1] == known) {
            return static_cast<CeaExtendedTag_t>(known);
        }
    }
    return unknownExtendedTag;
}

bool CeaDataBlockBase::copyTo(unsigned char* dst, unsigned room) const
{
    const unsigned size = getLenRaw() + 1u;
    if (size > room || size > room_) {
        return false;
    }
    // The ranges may overlap, as when a block is shifted within its own buffer, so memcpy would
    // not do.
    std::memmove(dst, data_, size);
    return true;
}

bool CeaDataBlockBase::isContentByteInside(unsigned index) const
{
    return index < getContentLengthInside();
}

// Caps the header's claim at the room: with a content offset of 1, raw length 10 in a room of 5
// gives 4.
unsigned CeaDataBlockBase::getContentLengthInside() const
{
    const unsigned offset = contentOffset();
    const unsigned inside = room_ > offset ? room_ - offset : 0u;
    return std::min<unsigned>(getContentLength(), inside);
}

unsigned char CeaDataBlockBase::getContentByte(unsigned index) const
{
    return isContentByteInside(index) ? data_[contentOffset() + index] : 0;
}

bool CeaDataBlockBase::setContentByte(unsigned index, unsigned value)
{
    if (!isContentByteInside(index)) {
        return false;
    }
    data_[contentOffset() + index] = static_cast<unsigned char>(value);
    return true;
}

void CeaDataBlockBase::clearContent()
{
    // Indexes past the room do no harm here, since setContentByte refuses them.
    for (unsigned i = 0; i < getContentLength(); ++i) {
        setContentByte(i, 0);
    }
}

void CeaDataBlockBase::setBit(unsigned index, unsigned mask, bool on)
{
    const unsigned char byte = getContentByte(index);
    setContentByte(index, on ? (byte | mask) : (byte & ~mask));
}

bool CeaDataBlockBase::isBitsSet(unsigned index, unsigned mask) const
{
    // Without the inside check, a mask of 0 would match a byte outside the block, which reads as
    // 0.
    return isContentByteInside(index) && (getContentByte(index) & mask) == mask;
}

bool CeaDataBlockBase::isValid() const
{
    const CeaDataBlockTag_t tag = getTag();
    if (tag == none) {
        return false;
    }
    return tag != extended || (getLenRaw() != 0 && getExtendedTag() != unknownExtendedTag);
}
