/*
 * Checks the extended tags itself, because CeaVideoDataBlock::isValid wants the plain video tag,
 * and shares only the descriptor check.
 */
#include "edid/CeaYCbCr420VideoDataBlock.h"

bool CeaYCbCr420VideoDataBlock::isValid() const
{
    const CeaDataBlockBase base = video_.getBase();
    return base.getTag() == CeaDataBlockBase::extended &&
           base.getExtendedTag() == CeaDataBlockBase::yCbCr420Video && video_.areDescriptorsValid();
}
