#pragma once

#include "edid/CeaVideoDataBlock.h"

// YCbCr 4:2:0 video data block (extended tag 14): short video descriptors of
// formats offered only in YCbCr 4:2:0, filled like a video data block.
class CeaYCbCr420VideoDataBlock
{
public:
    explicit CeaYCbCr420VideoDataBlock(unsigned char* block) : video_(block) {}
    explicit CeaYCbCr420VideoDataBlock(CeaDataBlockBase base) : video_(base) {}

    void initialize() { video_.getBase().initializeExtended(CeaDataBlockBase::yCbCr420Video); }
    bool addVideoDescriptor(CeaShortVideoDescriptor svd) { return video_.addVideoDescriptor(svd); }
    CeaVideoDataBlock getVideoDataBlock() const { return video_; }
    bool isValid() const;
    CeaDataBlockBase getBase() const { return video_.getBase(); }

private:
    CeaVideoDataBlock video_;
};
