/*
 * Keeps an ordered list of one-byte references, each a VIC or the number of a detailed timing. New
 * codes go at the end, so the order of calls is the order of preference, and readers classify a
 * code by its range before decoding it.
 */
#include "edid/CeaVideoFormatPreferenceDataBlock.h"

namespace {

constexpr unsigned char kFirstDtdCode = 129;
constexpr unsigned char kLastDtdCode = 144;
constexpr unsigned char kLastVicCodeBeforeDtds = 128;
constexpr unsigned char kFirstVicCodeAfterGap = 193;

}  // namespace

void CeaVideoFormatPreferenceDataBlock::append(unsigned code)
{
    const unsigned length = base_.getContentLength();
    // When the longer length is refused, nothing is written and the list stays as it was.
    if (base_.setContentLength(length + 1)) {
        base_.setContentByte(length, code);
    }
}

void CeaVideoFormatPreferenceDataBlock::addNextPreferredVic(CeaVic_t vic)
{
    append(vic);
}

void CeaVideoFormatPreferenceDataBlock::addNextPreferredDtd(unsigned char k)
{
    // k counts from 1: timing 1 is stored as 129 and timing 15 as 143.
    if (k >= 1 && k <= kLastAddableDtd) {
        append(kDtdBase + k);
    }
}

bool CeaVideoFormatPreferenceDataBlock::isVic(unsigned i) const
{
    if (!base_.isContentByteInside(i)) {
        return false;
    }
    const unsigned char code = base_.getContentByte(i);
    return code <= kLastVicCodeBeforeDtds || code >= kFirstVicCodeAfterGap;
}

bool CeaVideoFormatPreferenceDataBlock::isDtd(unsigned i) const
{
    if (!base_.isContentByteInside(i)) {
        return false;
    }
    const unsigned char code = base_.getContentByte(i);
    return code >= kFirstDtdCode && code <= kLastDtdCode;
}

CeaVic_t CeaVideoFormatPreferenceDataBlock::getPreferredVic(unsigned i) const
{
    // A stored 0 passes isVic too, so a result of 0 does not tell it from a timing code or an
    // index outside the block.
    return isVic(i) ? base_.getContentByte(i) : 0;
}

unsigned char CeaVideoFormatPreferenceDataBlock::getPreferredDtdNum(unsigned i) const
{
    return isDtd(i) ? static_cast<unsigned char>(base_.getContentByte(i) - kDtdBase) : kNoDtd;
}

bool CeaVideoFormatPreferenceDataBlock::isValid() const
{
    return base_.getTag() == CeaDataBlockBase::extended &&
           base_.getExtendedTag() == CeaDataBlockBase::videoFormatPreference;
}
