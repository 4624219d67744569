/*
 * Encodes and decodes the basic display bytes of an EDID, starting at data_[0]. The video input
 * byte has an analog and a digital layout selected by its top bit, bytes 1 and 2 hold either a
 * size in centimetres or an aspect ratio, and byte 4 holds feature flags. Setters write straight
 * into the image and don't touch its checksum.
 */
#include "edid/EdidBasicDisplayInfo.h"

#include "edid/EdidBits.h"

#include <cmath>

namespace {

constexpr unsigned kDigitalBit = 0x80;
constexpr double kLargestRatioCode = 255.0;

}  // namespace

EdidBasicDisplayInfo::AnalogSignalLevel_t EdidBasicDisplayInfo::getAnalogSingalLevel() const
{
    // Bits 5 and 6 are signal level on an analog input but part of the color depth on a digital
    // one; this getter doesn't check which applies.
    return static_cast<AnalogSignalLevel_t>((data_[0] >> 5) & 0x03u);
}

EdidBasicDisplayInfo::AnalogVideoSetup_t EdidBasicDisplayInfo::getAnalogVideoSetup() const
{
    return static_cast<AnalogVideoSetup_t>((data_[0] >> 4) & 0x01u);
}

void EdidBasicDisplayInfo::setAnalogVideoInputDefinition(AnalogSignalLevel_t level,
                                                         AnalogVideoSetup_t setup,
                                                         bool separateSync,
                                                         bool compositeSyncOnHorizontal,
                                                         bool syncOnGreen, bool serration)
{
    // Rebuilds the whole byte with bit 7 clear, which makes the input analog and drops any digital
    // settings. Level 2 with separate sync and serration gives 0x40 + 0x08 + 0x01 = 0x49.
    unsigned byte = (level & 0x03u) << 5;
    byte |= setup != 0 ? 0x10u : 0u;
    byte |= separateSync ? 0x08u : 0u;
    byte |= compositeSyncOnHorizontal ? 0x04u : 0u;
    byte |= syncOnGreen ? 0x02u : 0u;
    byte |= serration ? 0x01u : 0u;
    data_[0] = static_cast<unsigned char>(byte);
}

EdidBasicDisplayInfo::DigitalColorDepth_t EdidBasicDisplayInfo::getDigitalColorDepth() const
{
    // On an analog input these bits hold level and setup, so they must not be read as a depth.
    if (isAnalog()) {
        return colorDepthUndefined;
    }
    return static_cast<DigitalColorDepth_t>((data_[0] >> 4) & 0x07u);
}

EdidBasicDisplayInfo::DigitalInterface_t EdidBasicDisplayInfo::getDigitalInterface() const
{
    if (isAnalog()) {
        return interfaceUndefined;
    }
    const unsigned code = data_[0] & 0x0Fu;
    // Codes from interfaceOther upward are folded into that one value, so the result stays within
    // the named interfaces.
    return code >= interfaceOther ? interfaceOther : static_cast<DigitalInterface_t>(code);
}

void EdidBasicDisplayInfo::setDigitalColorDepth(DigitalColorDepth_t depth)
{
    // Replaces bits 4 to 6 and then sets the digital bit. The low four bits keep their value, so
    // the interface needs its own call to setDigitalInterface.
    EdidBits::replace(&data_[0], 0x70, static_cast<unsigned>(depth) << 4);
    data_[0] = static_cast<unsigned char>(data_[0] | kDigitalBit);
}

// "Other" has no code of its own: it is written as undefined.
void EdidBasicDisplayInfo::setDigitalInterface(DigitalInterface_t interface)
{
    const unsigned code = interface == interfaceOther ? 0u : static_cast<unsigned>(interface);
    EdidBits::replace(&data_[0], 0x0F, code);
    data_[0] = static_cast<unsigned char>(data_[0] | kDigitalBit);
}

unsigned char EdidBasicDisplayInfo::getScreenSizeHorizontal() const
{
    return isScreenSizeInformationPresent() ? data_[1] : 0;
}

unsigned char EdidBasicDisplayInfo::getScreenSizeVertical() const
{
    return isScreenSizeInformationPresent() ? data_[2] : 0;
}

bool EdidBasicDisplayInfo::setScreenSize(unsigned char horizontalCm, unsigned char verticalCm)
{
    // A single zero byte would turn the pair into an aspect ratio, so a size needs both values; on
    // refusal the old bytes stay.
    if (horizontalCm == 0 || verticalCm == 0) {
        return false;
    }
    data_[1] = horizontalCm;
    data_[2] = verticalCm;
    return true;
}

void EdidBasicDisplayInfo::clearScreenSizeAndAspectRatio()
{
    data_[1] = 0;
    data_[2] = 0;
}

bool EdidBasicDisplayInfo::setAspectRatio(float ratio)
{
    const double r = ratio;
    const bool portrait = r < 1.0;
    // The code is the long side over the short side times 100, minus 99. For 16:9 that is 177.78 -
    // 99 = 78.78, stored as 79.
    const double code = portrait ? 100.0 / r - 99.0 : 100.0 * r - 99.0;
    // Written as a negated range test so that NaN is refused as well. A ratio of 0 gives infinity
    // and fails too; the largest code, 255, stands for 3.54.
    if (!(code > 0.0 && code <= kLargestRatioCode)) {
        return false;
    }
    const auto stored = static_cast<unsigned char>(std::lround(code));
    // The zero byte marks the pair as a ratio, and its position gives the orientation: a landscape
    // code goes in byte 1, a portrait code in byte 2.
    data_[1] = portrait ? 0 : stored;
    data_[2] = portrait ? stored : 0;
    return true;
}

float EdidBasicDisplayInfo::getAspectRatio() const
{
    if (data_[1] == 0 && data_[2] != 0) {
        // A portrait code is inverted again, so 79 in byte 2 gives 100 / 178, about 0.56, while in
        // byte 1 it gives 1.78.
        return 100.0f / static_cast<float>(data_[2] + 99);
    }
    if (data_[2] == 0 && data_[1] != 0) {
        return static_cast<float>(data_[1] + 99) / 100.0f;
    }
    // Reached when both bytes are zero or both hold a size; a size is not converted to a ratio.
    return 0.0f;
}

bool EdidBasicDisplayInfo::isLandscapeScreen() const
{
    // Holds for a landscape ratio code or for a width above the height. A square size is neither
    // landscape nor portrait, but a ratio of 1.0 is stored as code 1 in byte 1 and counts as
    // landscape.
    return data_[1] != 0 && (data_[2] == 0 || data_[2] < data_[1]);
}

bool EdidBasicDisplayInfo::isPortraitScreen() const
{
    return data_[2] != 0 && (data_[1] == 0 || data_[1] < data_[2]);
}

void EdidBasicDisplayInfo::setPowerFeatureSupport(bool standby, bool suspend, bool activeOff)
{
    // All three flags are written on each call, so one that is to stay on must be passed as true
    // again.
    EdidBits::set(&data_[4], 0x80, standby);
    EdidBits::set(&data_[4], 0x40, suspend);
    EdidBits::set(&data_[4], 0x20, activeOff);
}

EdidBasicDisplayInfo::AnalogColorType_t EdidBasicDisplayInfo::getAnalogColorType() const
{
    return static_cast<AnalogColorType_t>(colorField());
}

void EdidBasicDisplayInfo::setAnalogColorType(AnalogColorType_t type)
{
    // Shares bits 3 and 4 with the digital color encoding, so setting one overwrites the other.
    EdidBits::replace(&data_[4], 0x18, static_cast<unsigned>(type) << 3);
}

EdidBasicDisplayInfo::DigitalColorEncodingSupportedFormats_t
EdidBasicDisplayInfo::getDigitalColorEncodingSupportedFormats() const
{
    return static_cast<DigitalColorEncodingSupportedFormats_t>(colorField());
}

void EdidBasicDisplayInfo::setDigitalColorEncodingSupportedFormats(
    DigitalColorEncodingSupportedFormats_t formats)
{
    EdidBits::replace(&data_[4], 0x18, static_cast<unsigned>(formats) << 3);
}

bool EdidBasicDisplayInfo::isDigitalYCrCb444Supported() const
{
    // The field is a code, not a pair of flags, so the value that stands for both formats has to
    // be tested separately.
    return colorField() == rgb444YCrCb444 || colorField() == rgb444YCrCb444YCrCb422;
}

bool EdidBasicDisplayInfo::isDigitalYCrCb422Supported() const
{
    return colorField() == rgb444YCrCb422 || colorField() == rgb444YCrCb444YCrCb422;
}

void EdidBasicDisplayInfo::setSrgbColorspaceIsDefault(bool on)
{
    EdidBits::set(&data_[4], 0x04, on);
}

void EdidBasicDisplayInfo::setPreferredTimingModeIncludesNativePixelFormat(bool on)
{
    EdidBits::set(&data_[4], 0x02, on);
}

void EdidBasicDisplayInfo::setDisplayIsContinousFrequency(bool on)
{
    EdidBits::set(&data_[4], 0x01, on);
}
