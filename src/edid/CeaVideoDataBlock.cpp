/*
 * Appends and reads one-byte video descriptors in a data block, with getContentLength as the
 * append position and getContentLengthInside as the read limit.
 */
#include "edid/CeaVideoDataBlock.h"

bool CeaVideoDataBlock::addVideoDescriptor(CeaShortVideoDescriptor svd)
{
    const unsigned length = base_.getContentLength();
    // The old length is the index of the new byte. VIC 0, which raw 0 and raw 128 both give, is
    // refused.
    if (svd.getCeaVic() == 0 || !base_.setContentLength(length + 1)) {
        return false;
    }
    return base_.setContentByte(length, svd.getData());
}

CeaShortVideoDescriptor CeaVideoDataBlock::getVideoDescriptor(unsigned i) const
{
    return CeaShortVideoDescriptor(base_.getContentByte(i));
}

CeaVic_t CeaVideoDataBlock::getVic(unsigned i) const
{
    const CeaShortVideoDescriptor svd = getVideoDescriptor(i);
    // 0 stands for an index past the end as well as for a VIC outside 1 to 107.
    return i < getVideoDescriptorCount() && svd.isValid() ? svd.getCeaVic() : 0;
}

unsigned char CeaVideoDataBlock::isNative(unsigned i) const
{
    return i < getVideoDescriptorCount() ? getVideoDescriptor(i).isNative()
                                         : CeaShortVideoDescriptor::kNotNative;
}

bool CeaVideoDataBlock::areDescriptorsValid() const
{
    for (unsigned i = 0; i < getVideoDescriptorCount(); ++i) {
        if (!getVideoDescriptor(i).isValid()) {
            return false;
        }
    }
    // The two lengths must agree, so a block can fail even when each descriptor read above is
    // valid.
    return getVideoDescriptorCount() == base_.getContentLength();
}

bool CeaVideoDataBlock::isValid() const
{
    return base_.getTag() == CeaDataBlockBase::video && areDescriptorsValid();
}
