#pragma once

#include "edid/CeaDataBlockBase.h"
#include "edid/CeaShortVideoDescriptor.h"

// Video format preference data block (extended tag 13): short video
// references, most preferred first. Codes 129-144 refer to the 1st-16th
// detailed timing, 145-192 to nothing, every other code is a VIC.
class CeaVideoFormatPreferenceDataBlock
{
public:
    static constexpr unsigned char kDtdBase = 128;
    static constexpr unsigned char kLastAddableDtd = 15;
    static constexpr unsigned char kNoDtd = 255;

    explicit CeaVideoFormatPreferenceDataBlock(unsigned char* block) : base_(block) {}
    explicit CeaVideoFormatPreferenceDataBlock(CeaDataBlockBase base) : base_(base) {}

    void initialize() { base_.initializeExtended(CeaDataBlockBase::videoFormatPreference); }
    void addNextPreferredVic(CeaVic_t vic);
    void addNextPreferredDtd(unsigned char k);
    unsigned getReferenceCount() const { return base_.getContentLengthInside(); }
    bool isVic(unsigned i) const;
    bool isDtd(unsigned i) const;
    CeaVic_t getPreferredVic(unsigned i) const;
    unsigned char getPreferredDtdNum(unsigned i) const;
    bool isValid() const;
    CeaDataBlockBase getBase() const { return base_; }

private:
    void append(unsigned code);

    CeaDataBlockBase base_;
};
