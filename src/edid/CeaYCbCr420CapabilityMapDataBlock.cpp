/*
 * Keeps one bit per video descriptor index in a map that grows on demand, a zero length standing
 * for support everywhere.
 */
#include "edid/CeaYCbCr420CapabilityMapDataBlock.h"

bool CeaYCbCr420CapabilityMapDataBlock::isYCbCr420SupportedForVicIdx(unsigned i) const
{
    if (isYCbCr420SupportedGenerally()) {
        return true;
    }
    return base_.isBitsSet(i / 8, 1u << (i % 8));
}

void CeaYCbCr420CapabilityMapDataBlock::setYCbCr420SupportForVicIdx(unsigned i, bool on)
{
    if (i >= kIndexLimit) {
        return;
    }
    const unsigned byte = i / 8;
    const unsigned length = base_.getContentLength();
    // Growing an empty map, even to clear a bit, ends its meaning of general support.
    if (byte >= length) {
        if (!base_.setContentLength(byte + 1)) {
            return;
        }
        // The bytes gained are cleared, since leftover bits in them would read as support for
        // other indexes.
        for (unsigned b = length; b <= byte; ++b) {
            base_.setContentByte(b, 0);
        }
    }
    base_.setBit(byte, 1u << (i % 8), on);
}

bool CeaYCbCr420CapabilityMapDataBlock::isValid() const
{
    return base_.getTag() == CeaDataBlockBase::extended &&
           base_.getExtendedTag() == CeaDataBlockBase::yCbCr420CapabilityMap;
}
