/*
 * Sizes the HDR block for its optional luminance bytes and handles the transfer function bits in
 * content byte 0.
 */
#include "edid/CeaHdrStaticMetadataDataBlock.h"

void CeaHdrStaticMetadataDataBlock::initialize(unsigned luminanceBytes)
{
    base_.initializeExtended(CeaDataBlockBase::hdrStaticMetadata);
    // One luminance byte gives a content length of 3; five are cut to three and give 5.
    const unsigned extra =
        luminanceBytes < kMaxLuminanceBytes ? luminanceBytes : kMaxLuminanceBytes;
    if (base_.setContentLength(kFixedContentLength + extra)) {
        base_.clearContent();
    }
}

bool CeaHdrStaticMetadataDataBlock::isEotfSupported(unsigned eotf) const
{
    // The bound keeps the mask within the low four bits: smpteSt2084 tests 0x04, and a value of 4
    // is refused.
    return eotf <= hybridLogGamma && base_.isBitsSet(0, 1u << eotf);
}

void CeaHdrStaticMetadataDataBlock::setEotfSupport(unsigned eotf, bool on)
{
    if (eotf <= hybridLogGamma) {
        base_.setBit(0, 1u << eotf, on);
    }
}

bool CeaHdrStaticMetadataDataBlock::isValid() const
{
    return base_.getTag() == CeaDataBlockBase::extended &&
           base_.getExtendedTag() == CeaDataBlockBase::hdrStaticMetadata &&
           base_.getContentLength() >= kFixedContentLength && isReservedBitsValid();
}
