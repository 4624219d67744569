/*
 * Writes and reads the HDMI Forum block as content bytes behind base_: four header bytes, a rate
 * byte in 5 MHz steps, a flag byte and a 4:2:0 deep colour byte. initialize() builds a whole
 * block, after which the setters change single fields.
 */
#include "edid/CeaHdmiForumVendorSpecificDataBlock.h"

namespace {

// The OUI is stored low byte first, followed by the version.
constexpr unsigned char kForumHeader[] = {0xD8, 0x5D, 0xC4, 0x01};

}  // namespace

void CeaHdmiForumVendorSpecificDataBlock::initialize(bool scdc, bool lte340Scramble,
                                                     std::uint16_t maxCharacterRateMhz)
{
    base_.initialize(CeaDataBlockBase::vendorSpecific);
    base_.setContentLength(kContentLength);
    // Clearing has to come before the header and fields, which it would otherwise wipe.
    base_.clearContent();
    initializeHeader();
    setMaxCharacterRate(maxCharacterRateMhz);
    setScdcSupport(scdc);
    setLte340ScrambleSupport(lte340Scramble);
}

bool CeaHdmiForumVendorSpecificDataBlock::isHeaderValid() const
{
    // A block shorter than the header fails before its bytes are compared.
    if (base_.getContentLengthInside() < sizeof(kForumHeader)) {
        return false;
    }
    for (unsigned i = 0; i < sizeof(kForumHeader); ++i) {
        if (base_.getContentByte(i) != kForumHeader[i]) {
            return false;
        }
    }
    return true;
}

void CeaHdmiForumVendorSpecificDataBlock::initializeHeader()
{
    for (unsigned i = 0; i < sizeof(kForumHeader); ++i) {
        base_.setContentByte(i, kForumHeader[i]);
    }
}

std::uint16_t CeaHdmiForumVendorSpecificDataBlock::getMaxCharacterRate() const
{
    return static_cast<std::uint16_t>(base_.getContentByte(4) * 5u);
}

bool CeaHdmiForumVendorSpecificDataBlock::setMaxCharacterRate(std::uint16_t mhz)
{
    if (mhz > kMaxCharacterRateMhz) {
        return false;
    }
    // Rounds down to a 5 MHz step: 303 stores 60 and reads back as 300.
    return base_.setContentByte(4, mhz / 5u);
}

bool CeaHdmiForumVendorSpecificDataBlock::isDc420Supported(ColorDepth_t depth) const
{
    // The range test comes first, so the mask is 0x01, 0x02 or 0x04.
    return depth <= depth48 && base_.isBitsSet(6, 1u << depth);
}

void CeaHdmiForumVendorSpecificDataBlock::setDc420Support(ColorDepth_t depth, bool on)
{
    if (depth <= depth48) {
        base_.setBit(6, 1u << depth, on);
    }
}

bool CeaHdmiForumVendorSpecificDataBlock::isValid() const
{
    return base_.getTag() == CeaDataBlockBase::vendorSpecific && isHeaderValid();
}
