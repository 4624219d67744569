#pragma once

#include "edid/CeaDataBlockBase.h"

// YCbCr 4:2:0 capability map data block (extended tag 15): bit i says that
// short video descriptor i of the video data block also supports 4:2:0; an
// empty map says that all of them do.
class CeaYCbCr420CapabilityMapDataBlock
{
public:
    static constexpr unsigned kIndexLimit = 240;

    explicit CeaYCbCr420CapabilityMapDataBlock(unsigned char* block) : base_(block) {}
    explicit CeaYCbCr420CapabilityMapDataBlock(CeaDataBlockBase base) : base_(base) {}

    void initialize() { base_.initializeExtended(CeaDataBlockBase::yCbCr420CapabilityMap); }
    bool isYCbCr420SupportedGenerally() const { return base_.getContentLength() == 0; }
    bool isYCbCr420SupportedForVicIdx(unsigned i) const;
    void setYCbCr420SupportForVicIdx(unsigned i, bool on);
    bool isValid() const;
    CeaDataBlockBase getBase() const { return base_; }

private:
    CeaDataBlockBase base_;
};
