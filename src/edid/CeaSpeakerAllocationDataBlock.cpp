/*
 * Reads and edits a speaker mask in which one number names both the content byte and the bit
 * within it.
 */
#include "edid/CeaSpeakerAllocationDataBlock.h"

void CeaSpeakerAllocationDataBlock::initialize()
{
    base_.initialize(CeaDataBlockBase::speakerAllocation);
    if (base_.setContentLength(kContentLength)) {
        base_.clearContent();
    }
}

bool CeaSpeakerAllocationDataBlock::isSpeakerPresent(unsigned speaker) const
{
    // 0x0102 tests bit 1 of content byte 1; numbers from 512 up, which would select byte 2 or
    // beyond, read as absent.
    return speaker < 512 && (base_.getContentByte(speaker >> 8) & (speaker & 0xFFu)) != 0;
}

// Byte 1 has speakers in bits 2-0 only; byte 2 is reserved.
void CeaSpeakerAllocationDataBlock::setSpeakerPresent(unsigned speaker, bool on)
{
    const unsigned byte = speaker >> 8;
    const unsigned mask = speaker & 0xFFu;
    if (byte == 0 || (byte == 1 && (mask & ~0x07u) == 0)) {
        base_.setBit(byte, mask, on);
    }
}

bool CeaSpeakerAllocationDataBlock::isValid() const
{
    return base_.getTag() == CeaDataBlockBase::speakerAllocation &&
           base_.getContentLength() == kContentLength && base_.getContentByte(1) < 8 &&
           base_.getContentByte(2) == 0;
}
