/*
 * Presents a three-byte speaker mask over an existing data block, encoding each speaker as a byte
 * number and a bit so that one value selects both.
 */
#pragma once

#include "edid/CeaDataBlockBase.h"

// Speaker allocation data block (tag 4, 3 content bytes).
class CeaSpeakerAllocationDataBlock
{
public:
    static constexpr unsigned kContentLength = 3;

    // Content byte number × 256 + bit mask.
    enum Speaker_t : unsigned {
        frontLeftRight = 0x0001,
        lowFrequencyEffects = 0x0002,
        frontCenter = 0x0004,
        rearLeftRight = 0x0008,
        rearCenter = 0x0010,
        frontLeftRightCenter = 0x0020,
        rearLeftRightCenter = 0x0040,
        frontLeftRightWide = 0x0080,
        // The high byte 1 moves these three to content byte 1, where they take bits 0 to 2.
        frontLeftRightHigh = 0x0101,
        topCenter = 0x0102,
        frontCenterHigh = 0x0104,
    };

    explicit CeaSpeakerAllocationDataBlock(unsigned char* block) : base_(block) {}
    explicit CeaSpeakerAllocationDataBlock(CeaDataBlockBase base) : base_(base) {}

    // Call this before setting speakers in a new block: content bytes are cleared once the length
    // is accepted.
    void initialize();
    bool isSpeakerPresent(unsigned speaker) const;
    void setSpeakerPresent(unsigned speaker, bool on);
    bool isValid() const;
    CeaDataBlockBase getBase() const { return base_; }

private:
    CeaDataBlockBase base_;
};
