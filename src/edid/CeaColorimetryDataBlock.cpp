/*
 * Maps each colorimetry value to one bit of content byte 0 and checks a block's tags, length and
 * reserved bits.
 */
#include "edid/CeaColorimetryDataBlock.h"

void CeaColorimetryDataBlock::initialize()
{
    base_.initializeExtended(CeaDataBlockBase::colorimetry);
    if (base_.setContentLength(kContentLength)) {
        base_.clearContent();
    }
}

bool CeaColorimetryDataBlock::isColorimetrySupported(unsigned value) const
{
    // The range check keeps the mask within one byte: value 7 gives 0x80, while 8 would give
    // 0x100.
    return value <= bt2020Rgb && base_.isBitsSet(0, 1u << value);
}

void CeaColorimetryDataBlock::setColorimetrySupport(unsigned value, bool on)
{
    if (value <= bt2020Rgb) {
        base_.setBit(0, 1u << value, on);
    }
}

bool CeaColorimetryDataBlock::isValid() const
{
    return base_.getTag() == CeaDataBlockBase::extended &&
           base_.getExtendedTag() == CeaDataBlockBase::colorimetry &&
           base_.getContentLength() == kContentLength && isReservedBitsValid();
}
