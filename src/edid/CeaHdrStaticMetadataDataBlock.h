/*
 * Reads and writes HDR static metadata through a CeaDataBlockBase. Two fixed content bytes hold
 * the transfer functions and the metadata type, and up to three luminance codes follow.
 * initialize() decides how many of those codes the block has room for, so it comes before the
 * setters.
 */
#pragma once

#include "edid/CeaDataBlockBase.h"

// HDR static metadata data block (extended tag 6).
class CeaHdrStaticMetadataDataBlock
{
public:
    // Byte 0 for the transfer functions, byte 1 for the metadata type.
    static constexpr unsigned kFixedContentLength = 2;
    static constexpr unsigned kMaxLuminanceBytes = 3;

    // Bit numbers within content byte 0, not masks.
    enum ElectroOpticalTransferFunction_t : unsigned char {
        traditionalGammaSdr = 0,
        traditionalGammaHdr = 1,
        smpteSt2084 = 2,
        hybridLogGamma = 3,
    };

    explicit CeaHdrStaticMetadataDataBlock(unsigned char* block) : base_(block) {}
    explicit CeaHdrStaticMetadataDataBlock(CeaDataBlockBase base) : base_(base) {}

    // luminanceBytes of the three optional code values (more count as 3).
    void initialize(unsigned luminanceBytes);
    bool isEotfSupported(unsigned eotf) const;
    void setEotfSupport(unsigned eotf, bool on);
    bool isStaticMetadataType1Supported() const { return base_.isBitsSet(1, 0x01); }
    void setStaticMetadataType1Support(bool on) { base_.setBit(1, 0x01, on); }
    // The codes are positional: a block initialized with one luminance byte holds this one only,
    // and the minimum needs all three.
    unsigned char getDesiredContentMaxLuminance() const { return base_.getContentByte(2); }
    void setDesiredContentMaxLuminance(unsigned char code) { base_.setContentByte(2, code); }
    unsigned char getDesiredContentMaxFrameAverageLuminance() const
    {
        return base_.getContentByte(3);
    }
    void setDesiredContentMaxFrameAverageLuminance(unsigned char code)
    {
        base_.setContentByte(3, code);
    }
    unsigned char getDesiredContentMinLuminance() const { return base_.getContentByte(4); }
    void setDesiredContentMinLuminance(unsigned char code) { base_.setContentByte(4, code); }
    // Below 64 means that bits 6 and 7 are clear: 0x0F passes, 0x40 does not.
    bool isReservedBitsValid() const { return base_.getContentByte(0) < 64; }
    bool isValid() const;
    CeaDataBlockBase getBase() const { return base_; }

private:
    CeaDataBlockBase base_;
};
