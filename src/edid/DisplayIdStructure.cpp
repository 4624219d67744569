/*
 * Builds and checks a DisplayID section inside a 128-byte extension block. Appending puts data
 * blocks one after another at appended_ and renews both checksums, while every look-up goes
 * through walk, which steps from block to block by their own lengths. appended_ counts what this
 * object added and is not derived from the buffer.
 */
#include "edid/DisplayIdStructure.h"

#include "edid/EdidBits.h"

#include <cstring>

namespace {

constexpr unsigned kSectionChecksumByte = 126;
constexpr unsigned kBlockChecksumByte = 127;
constexpr unsigned kStructureRefused = 2;

}  // namespace

void DisplayIdStructure::initialize()
{
    // Bytes 3 and 4 and the data blocks keep what the buffer held; just the first three bytes and
    // the two checksums are written.
    data_[0] = kTag;
    data_[1] = kVersion;
    data_[2] = kSectionRoom;
    recalculateChsum();
    appended_ = 0;
}

void DisplayIdStructure::recalculateChsum()
{
    // The section checksum must come first: the block checksum sums bytes 0 to 126 and so includes
    // it.
    data_[kSectionChecksumByte] = EdidBits::checksumOf(data_ + 1, kSectionChecksumByte - 1);
    data_[kBlockChecksumByte] = EdidBits::checksumOf(data_, kBlockChecksumByte);
}

bool DisplayIdStructure::isChsumValid() const
{
    // Covers bytes 1 to 126, the section with its own checksum; the tag in byte 0 and the block
    // checksum in byte 127 play no part.
    return EdidBits::sumsToZero(data_ + 1, kSectionChecksumByte);
}

DisplayIdDataBlockBase DisplayIdStructure::blockAt(unsigned offset) const
{
    // The room shrinks with the offset, so a block at offset 117 is given 4 bytes.
    return DisplayIdDataBlockBase(data_ + kFirstDataBlock + offset, kSectionRoom - offset);
}

// The walk ends at the first block with an empty payload (padding) or once
// the offset passes 117, so no header it reads lies beyond byte 124.
template <typename Visit>
int DisplayIdStructure::walk(Visit visit) const
{
    unsigned offset = 0;
    while (offset <= kLastBlockOffset && blockAt(offset).getContentLength() > 0) {
        if (visit(offset)) {
            return static_cast<int>(offset);
        }
        offset += blockAt(offset).getDataLength();
    }
    return -1;
}

bool DisplayIdStructure::isValid() const
{
    if (data_[0] != kTag || data_[1] != kVersion || !isChsumValid()) {
        return false;
    }
    // The visitor looks for an invalid block, so -1 means none was found; a section without data
    // blocks passes too.
    return walk([this](unsigned offset) { return !blockAt(offset).isValid(); }) < 0;
}

ErrorCode DisplayIdStructure::addDataBlock(DisplayIdDataBlockBase block)
{
    const unsigned length = block.getDataLength();
    // With 100 bytes appended, a block of 20 still fits and one of 21 is refused. The second test
    // refuses a block whose stated length exceeds its own buffer, which the copy would otherwise
    // read past.
    if (appended_ + length > kMaxDataBlockBytes || length > block.getRoom()) {
        return ErrorCode(kStructureRefused);
    }
    std::memmove(data_ + kFirstDataBlock + appended_, block.getData(), length);
    appended_ = static_cast<unsigned char>(appended_ + length);
    recalculateChsum();
    return ErrorCode::ok;
}

bool DisplayIdStructure::hasDataBlock(DisplayIdDataBlockBase::BlockTag tag) const
{
    return walk([this, tag](unsigned offset) { return blockAt(offset).getTag() == tag; }) >= 0;
}

unsigned DisplayIdStructure::getDataBlockOffset(DisplayIdDataBlockBase::BlockTag tag) const
{
    const int offset = walk([this, tag](unsigned at) { return blockAt(at).getTag() == tag; });
    // 0 stands both for a match in the first block and for no match, so callers need hasDataBlock
    // to tell them apart.
    return offset < 0 ? 0u : static_cast<unsigned>(offset);
}

DisplayIdProductIdentificationDataBlock DisplayIdStructure::getProductIdentificationDataBlock()
    const
{
    return DisplayIdProductIdentificationDataBlock(
        blockAt(getDataBlockOffset(DisplayIdDataBlockBase::productIdentification)));
}

DisplayIdDetailedTimingDataBlock DisplayIdStructure::getDetailedTimingDataBlock() const
{
    return DisplayIdDetailedTimingDataBlock(
        blockAt(getDataBlockOffset(DisplayIdDataBlockBase::typeIDetailedTiming)));
}
