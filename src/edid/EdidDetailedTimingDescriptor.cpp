/*
 * Reads and writes the packed fields of a detailed timing directly in the caller's 18 bytes;
 * nothing is cached, so getters see a change at once. Fields that do not fit their own byte keep
 * their high bits in bytes shared with other fields, where a setter masks out its own bits. Every
 * setter asks writable() first; a refused write leaves the bytes alone, and only the setters that
 * return bool report it.
 */
#include "edid/EdidDetailedTimingDescriptor.h"

#include "edid/CeaExtension.h"
#include "edid/EdidBits.h"

namespace {

// Bits 6, 5 and 0 of the flags byte for each stereo mode.
constexpr unsigned char kStereoPatterns[] = {0x00, 0x20, 0x40, 0x21, 0x41, 0x60, 0x61};
// Bit 7 (interlace) and bits 4 to 1 (sync) of the same byte are left out, so changing the stereo
// mode does not disturb them.
constexpr unsigned kStereoMask = 0x61;

}  // namespace

bool EdidDetailedTimingDescriptor::writable() const
{
    return !CeaExtension::isDummyDescriptor(data_);
}

// Pixel clock over all pixels of a frame, blanking included: 14850 is 148500000 Hz, and divided by
// 2200 * 1125 = 2475000 it gives 60. A zero total returns 0 instead of dividing. The largest
// clock, 655350000, and the largest product, 8190 * 8190, both fit 32 bits.
float EdidDetailedTimingDescriptor::getRefreshRate() const
{
    const std::uint32_t hTotal = static_cast<std::uint32_t>(getHorizontalAddressablePixelCnt()) +
                                 getHorizontalBlankingPixelCnt();
    const std::uint32_t vTotal =
        static_cast<std::uint32_t>(getVerticalAddressableLineCnt()) + getVerticalBlankingLineCnt();
    if (hTotal == 0 || vTotal == 0) {
        return 0.0f;
    }
    const std::uint32_t hz = static_cast<std::uint32_t>(getPixelClock()) * 10000u;
    return static_cast<float>(hz) / static_cast<float>(hTotal * vTotal);
}

std::uint16_t EdidDetailedTimingDescriptor::getPixelClock() const
{
    return EdidBits::le16(data_);
}

void EdidDetailedTimingDescriptor::setPixelClock(std::uint16_t tenKhz)
{
    if (writable()) {
        EdidBits::setLe16(data_, tenKhz);
    }
}

// For example 1920 is 0x780: 0x80 in the low byte and 7 in the chosen nibble.
std::uint16_t EdidDetailedTimingDescriptor::get12(unsigned lowByte, unsigned nibbleByte,
                                                  bool highNibble) const
{
    const unsigned nibble = highNibble ? data_[nibbleByte] >> 4 : data_[nibbleByte] & 0x0Fu;
    return static_cast<std::uint16_t>(data_[lowByte] | (nibble << 8));
}

bool EdidDetailedTimingDescriptor::set12(unsigned lowByte, unsigned nibbleByte, bool highNibble,
                                         std::uint16_t value)
{
    // Tested before the first write, so a refused value never leaves a field half changed.
    if (value > kLimit12Bit || !writable()) {
        return false;
    }
    data_[lowByte] = static_cast<unsigned char>(value & 0xFFu);
    // The masks spare the neighbour in the other nibble: byte 4 has the active pixels above and
    // the blanking below.
    const unsigned high = value >> 8;
    if (highNibble) {
        EdidBits::replace(&data_[nibbleByte], 0xF0, high << 4);
    } else {
        EdidBits::replace(&data_[nibbleByte], 0x0F, high);
    }
    return true;
}

// Byte 11 holds the top two bits of four fields: 7-6 this one, 5-4 horizontal sync width, 3-2
// vertical front porch, 1-0 vertical sync width. A count of 280 (0x118) is 0x18 in byte 8 and 01
// in bits 7-6.
std::uint16_t EdidDetailedTimingDescriptor::getHorizontalFrontPorchPixelCnt() const
{
    return static_cast<std::uint16_t>(data_[8] | (((data_[11] >> 6) & 0x03u) << 8));
}

bool EdidDetailedTimingDescriptor::setHorizontalFrontPorchPixelCnt(std::uint16_t n)
{
    if (n > kLimit10Bit || !writable()) {
        return false;
    }
    data_[8] = static_cast<unsigned char>(n & 0xFFu);
    EdidBits::replace(&data_[11], 0xC0, static_cast<unsigned>(n >> 8) << 6);
    return true;
}

std::uint16_t EdidDetailedTimingDescriptor::getHorizontalSyncPulseWidth() const
{
    return static_cast<std::uint16_t>(data_[9] | (((data_[11] >> 4) & 0x03u) << 8));
}

bool EdidDetailedTimingDescriptor::setHorizontalSyncPulseWidth(std::uint16_t n)
{
    if (n > kLimit10Bit || !writable()) {
        return false;
    }
    data_[9] = static_cast<unsigned char>(n & 0xFFu);
    EdidBits::replace(&data_[11], 0x30, static_cast<unsigned>(n >> 8) << 4);
    return true;
}

// Six bits from two shared bytes: 36 (0x24) is 4 in the upper nibble of byte 10 and 2 in bits 3-2
// of byte 11.
unsigned char EdidDetailedTimingDescriptor::getVerticalFrontPorchLineCnt() const
{
    return static_cast<unsigned char>((data_[10] >> 4) | (((data_[11] >> 2) & 0x03u) << 4));
}

bool EdidDetailedTimingDescriptor::setVerticalFrontPorchLineCnt(unsigned char n)
{
    if (n > kLimit6Bit || !writable()) {
        return false;
    }
    EdidBits::replace(&data_[10], 0xF0, (n & 0x0Fu) << 4);
    EdidBits::replace(&data_[11], 0x0C, static_cast<unsigned>(n >> 4) << 2);
    return true;
}

unsigned char EdidDetailedTimingDescriptor::getVerticalSyncPulseWidth() const
{
    return static_cast<unsigned char>((data_[10] & 0x0Fu) | ((data_[11] & 0x03u) << 4));
}

bool EdidDetailedTimingDescriptor::setVerticalSyncPulseWidth(unsigned char n)
{
    if (n > kLimit6Bit || !writable()) {
        return false;
    }
    EdidBits::replace(&data_[10], 0x0F, n & 0x0Fu);
    EdidBits::replace(&data_[11], 0x03, static_cast<unsigned>(n >> 4));
    return true;
}

void EdidDetailedTimingDescriptor::setRightAndLeftBorderPixelCnt(unsigned char n)
{
    if (writable()) {
        data_[15] = n;
    }
}

void EdidDetailedTimingDescriptor::setTopAndBottomBorderPixelCnt(unsigned char n)
{
    if (writable()) {
        data_[16] = n;
    }
}

void EdidDetailedTimingDescriptor::setInterlaced(bool on)
{
    if (writable()) {
        EdidBits::set(&data_[17], 0x80, on);
    }
}

EdidDetailedTimingDescriptor::StereoSupport_t EdidDetailedTimingDescriptor::getStereoSupport() const
{
    const unsigned pattern = data_[17] & kStereoMask;
    // Bits 6 and 5 both clear mean no stereo whatever bit 0 says. The six other masked values are
    // all in the table, and the index found is the mode.
    if ((pattern & 0x60u) == 0) {
        return noStereo;
    }
    for (unsigned s = 1; s < sizeof(kStereoPatterns); ++s) {
        if (kStereoPatterns[s] == pattern) {
            return static_cast<StereoSupport_t>(s);
        }
    }
    return noStereo;
}

void EdidDetailedTimingDescriptor::setStereoSupport(StereoSupport_t stereo)
{
    if (!writable()) {
        return;
    }
    // A number past the table, possible through a cast, is stored as no stereo.
    const unsigned pattern = stereo < sizeof(kStereoPatterns) ? kStereoPatterns[stereo] : 0u;
    EdidBits::replace(&data_[17], kStereoMask, pattern);
}

void EdidDetailedTimingDescriptor::setAnalogSync(bool bipolar, bool serrations,
                                                 bool onAllColorSignals)
{
    if (!writable()) {
        return;
    }
    // Bit 4 chooses analog or digital and thereby what bits 3 to 1 mean, so mode and details are
    // written together.
    EdidBits::set(&data_[17], 0x10, false);
    EdidBits::set(&data_[17], 0x08, bipolar);
    EdidBits::set(&data_[17], 0x04, serrations);
    EdidBits::set(&data_[17], 0x02, onAllColorSignals);
}

void EdidDetailedTimingDescriptor::setDigitalCompositeSync(bool serrations)
{
    if (!writable()) {
        return;
    }
    EdidBits::set(&data_[17], 0x10, true);
    EdidBits::set(&data_[17], 0x08, false);
    EdidBits::set(&data_[17], 0x04, serrations);
}

void EdidDetailedTimingDescriptor::setDigitalSepareteSync(bool vsPositive, bool hsPositive)
{
    if (!writable()) {
        return;
    }
    // The mask covers both mode bits: 0x10 for digital and 0x08 for separate instead of composite.
    EdidBits::set(&data_[17], 0x18, true);
    EdidBits::set(&data_[17], 0x04, vsPositive);
    EdidBits::set(&data_[17], 0x02, hsPositive);
}
