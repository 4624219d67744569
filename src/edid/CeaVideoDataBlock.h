#pragma once

#include "edid/CeaDataBlockBase.h"
#include "edid/CeaShortVideoDescriptor.h"

// Video data block (tag 2): short video descriptors, one byte each. The
// YCbCr 4:2:0 video block uses the same view over its extended block.
class CeaVideoDataBlock
{
public:
    explicit CeaVideoDataBlock(unsigned char* block) : base_(block) {}
    explicit CeaVideoDataBlock(CeaDataBlockBase base) : base_(base) {}

    void initialize() { base_.initialize(CeaDataBlockBase::video); }
    bool addVideoDescriptor(CeaShortVideoDescriptor svd);
    unsigned getVideoDescriptorCount() const { return base_.getContentLengthInside(); }
    CeaShortVideoDescriptor getVideoDescriptor(unsigned i) const;
    CeaVic_t getVic(unsigned i) const;
    unsigned char isNative(unsigned i) const;
    bool areDescriptorsValid() const;
    bool isValid() const;
    CeaDataBlockBase getBase() const { return base_; }

private:
    CeaDataBlockBase base_;
};
