#include "edid/DisplayIdTypeIDetailedTimingDescriptor.h"

#include "edid/EdidBits.h"

#include <cstring>

DisplayIdTypeIDetailedTimingDescriptor::DisplayIdTypeIDetailedTimingDescriptor(
    const unsigned char* bytes)
{
    // Copies a full 20 bytes, so the source must hold at least that many; later changes to it
    // don't reach this object.
    std::memcpy(data_, bytes, kSize);
}

std::uint32_t DisplayIdTypeIDetailedTimingDescriptor::getPixelClock() const
{
    const std::uint32_t stored = static_cast<std::uint32_t>(data_[0]) |
                                 static_cast<std::uint32_t>(data_[1]) << 8 |
                                 static_cast<std::uint32_t>(data_[2]) << 16;
    return stored + 1;
}

void DisplayIdTypeIDetailedTimingDescriptor::setPixelClock(std::uint32_t tenKhz)
{
    // The stored value has 24 bits. 14850 is stored as 14849, or 0x3A01, giving the bytes 01 3A
    // 00. An argument of 0 wraps to 0xFFFFFF and reads back as 16777216.
    const std::uint32_t stored = (tenKhz - 1u) & 0xFFFFFFu;
    data_[0] = static_cast<unsigned char>(stored & 0xFFu);
    data_[1] = static_cast<unsigned char>((stored >> 8) & 0xFFu);
    data_[2] = static_cast<unsigned char>((stored >> 16) & 0xFFu);
}

void DisplayIdTypeIDetailedTimingDescriptor::setAspectRatio(AspectRatio ratio)
{
    EdidBits::replace(&data_[3], 0x0F, ratio);
}

DisplayIdTypeIDetailedTimingDescriptor::ScanningType
DisplayIdTypeIDetailedTimingDescriptor::getScanningType() const
{
    return static_cast<ScanningType>((data_[3] >> 4) & 0x01u);
}

void DisplayIdTypeIDetailedTimingDescriptor::setScanningType(ScanningType type)
{
    EdidBits::replace(&data_[3], 0x10, static_cast<unsigned>(type) << 4);
}

DisplayIdTypeIDetailedTimingDescriptor::Stereo3DSupport
DisplayIdTypeIDetailedTimingDescriptor::getStereo3dSupport() const
{
    // The two-bit field can also hold 3, which has no enumerator, so a switch over the result
    // needs a default.
    return static_cast<Stereo3DSupport>((data_[3] >> 5) & 0x03u);
}

void DisplayIdTypeIDetailedTimingDescriptor::setStereo3dSupport(Stereo3DSupport support)
{
    EdidBits::replace(&data_[3], 0x60, static_cast<unsigned>(support) << 5);
}

void DisplayIdTypeIDetailedTimingDescriptor::setPreferredDetailedTiming(bool on)
{
    EdidBits::set(&data_[3], 0x80, on);
}

void DisplayIdTypeIDetailedTimingDescriptor::uint16ToArray(std::uint16_t value,
                                                           unsigned char* bytes)
{
    // 1920 is stored as 1919. 0 wraps to 0xFFFF, which arrayToUint16 turns back into 0, so all
    // 16-bit values survive the round trip.
    EdidBits::setLe16(bytes, static_cast<std::uint16_t>(value - 1u));
}

std::uint16_t DisplayIdTypeIDetailedTimingDescriptor::arrayToUint16(const unsigned char* bytes)
{
    return static_cast<std::uint16_t>(EdidBits::le16(bytes) + 1u);
}

std::uint16_t DisplayIdTypeIDetailedTimingDescriptor::getOffset(unsigned byte) const
{
    // Bit 15 belongs to the sync polarity and must be masked off before the one is added.
    return static_cast<std::uint16_t>((EdidBits::le16(data_ + byte) & 0x7FFFu) + 1u);
}

void DisplayIdTypeIDetailedTimingDescriptor::setOffset(unsigned byte, std::uint16_t n)
{
    // Keeps the polarity bit, so offset and polarity can be set in either order. With positive
    // polarity, an offset of 88 is stored as 0x8057. The range is 1 to 32768; 0 would read back as
    // 32768.
    const unsigned polarity = EdidBits::le16(data_ + byte) & 0x8000u;
    EdidBits::setLe16(data_ + byte, polarity | ((n - 1u) & 0x7FFFu));
}

DisplayIdTypeIDetailedTimingDescriptor::SyncPolarity
DisplayIdTypeIDetailedTimingDescriptor::getPolarity(unsigned byte) const
{
    // In a little-endian field, bit 15 is the top bit of the second byte, hence byte + 1.
    return (data_[byte + 1] & 0x80u) != 0 ? positive : negative;
}

void DisplayIdTypeIDetailedTimingDescriptor::setPolarity(unsigned byte, SyncPolarity polarity)
{
    EdidBits::set(&data_[byte + 1], 0x80, polarity == positive);
}

void DisplayIdTypeIDetailedTimingDescriptor::fillWithFactoryTiming(
    const FactoryDetailedTimings::DetailedTiming_t* timing)
{
    // A null timing leaves the descriptor as it was.
    if (timing == nullptr) {
        return;
    }
    const bool interlacedTiming = (timing->flags & FactoryDetailedTimings::kInterlaced) != 0;
    const bool hPositive = (timing->flags & FactoryDetailedTimings::kHorizontalSyncPositive) != 0;
    const bool vPositive = (timing->flags & FactoryDetailedTimings::kVerticalSyncPositive) != 0;
    setPixelClock(timing->pixelClock);
    setAspectRatio(ratioFromActivePixels);
    setScanningType(interlacedTiming ? interlaced : progressive);
    setStereo3dSupport(mono);
    // Clears the preferred flag, so a caller that wants it set must do so after this call.
    setPreferredDetailedTiming(false);
    setHorizontalActivePixels(timing->hActive);
    setHorizontalBlankPixels(timing->hBlank);
    setHorizontalOffset(timing->hFrontPorch);
    setHorizontalSyncWidth(timing->hSyncWidth);
    setHorizontalSyncPolarity(hPositive ? positive : negative);
    setVerticalActiveLines(timing->vActive);
    setVerticalBlankLines(timing->vBlank);
    setVerticalOffset(timing->vFrontPorch);
    setVerticalSyncWidth(timing->vSyncWidth);
    setVerticalSyncPolarity(vPositive ? positive : negative);
}
