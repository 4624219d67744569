#pragma once

#include "edid/CeaDataBlockBase.h"

// Colorimetry data block (extended tag 5, 2 content bytes).
class CeaColorimetryDataBlock
{
public:
    static constexpr unsigned kContentLength = 2;

    // Bit numbers, not masks: bt2020Rgb = 7 stands for mask 0x80 in content byte 0.
    enum Colorimetry_t : unsigned char {
        xvYcc601 = 0,
        xvYcc709 = 1,
        sYcc601 = 2,
        opYcc601 = 3,
        opRgb = 4,
        bt2020cYcc = 5,
        bt2020Ycc = 6,
        bt2020Rgb = 7,
    };

    explicit CeaColorimetryDataBlock(unsigned char* block) : base_(block) {}
    explicit CeaColorimetryDataBlock(CeaDataBlockBase base) : base_(base) {}

    void initialize();
    bool isColorimetrySupported(unsigned value) const;
    void setColorimetrySupport(unsigned value, bool on);
    // The upper four bits of the second content byte must be zero: 0x0F passes, 0x10 does not. A
    // byte outside the block reads as 0 and passes too, so isValid tests the length first.
    bool isReservedBitsValid() const { return base_.getContentByte(1) < 16; }
    bool isValid() const;
    CeaDataBlockBase getBase() const { return base_; }

private:
    CeaDataBlockBase base_;
};
