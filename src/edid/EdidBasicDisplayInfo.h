/*
 * Gives typed access to five bytes of a display's EDID block through a pointer, so a getter reads
 * the block as it stands at that moment and nothing is cached. The top bit of the first byte
 * selects analog or digital input, and that choice decides how the rest of the byte and the two
 * colour bits of the last byte are to be read. Callers therefore check isAnalog() before using an
 * analog or digital getter. The two size bytes are likewise shared: both non-zero give a size,
 * while a single non-zero one gives an aspect ratio.
 */
#pragma once

#include "edid/EdidGammaRepresentation.h"

using EdidBasicDisplayInfoStorage_t = unsigned char;

// Bytes 20-24 of the base block: video input definition, screen size or
// aspect ratio, gamma and feature support.
class EdidBasicDisplayInfo
{
public:
    static constexpr unsigned kSize = 5;

    enum AnalogSignalLevel_t : unsigned char { level0 = 0, level1 = 1, level2 = 2, level3 = 3 };
    enum AnalogVideoSetup_t : unsigned char { blankLevelIsBlack = 0, blankToBlackSetup = 1 };
    // Codes 1 to 6 stand for 4 + 2 * code bits per colour, so code 3 is 10 bits; 0 and 7 carry no
    // depth.
    enum DigitalColorDepth_t : unsigned char {
        colorDepthUndefined = 0,
        colorDepth6 = 1,
        colorDepth8 = 2,
        colorDepth10 = 3,
        colorDepth12 = 4,
        colorDepth14 = 5,
        colorDepth16 = 6,
        colorDepthReserved = 7,
    };
    enum DigitalInterface_t : unsigned char {
        interfaceUndefined = 0,
        interfaceDvi = 1,
        interfaceHdmiA = 2,
        interfaceHdmiB = 3,
        interfaceMddi = 4,
        interfaceDisplayPort = 5,
        interfaceOther = 6,
    };
    enum AnalogColorType_t : unsigned char {
        monochrome = 0,
        rgbColor = 1,
        nonRgbColor = 2,
        colorTypeUndefined = 3,
    };
    // The value works as two flags on top of RGB 4:4:4: bit 0 adds YCrCb 4:4:4 and bit 1 adds
    // YCrCb 4:2:2, so 3 means both.
    enum DigitalColorEncodingSupportedFormats_t : unsigned char {
        rgb444 = 0,
        rgb444YCrCb444 = 1,
        rgb444YCrCb422 = 2,
        rgb444YCrCb444YCrCb422 = 3,
    };

    // Keeps the pointer without copying, so the five bytes must outlive this object.
    explicit EdidBasicDisplayInfo(EdidBasicDisplayInfoStorage_t* data) : data_(data) {}

    // Byte 20.
    bool isAnalog() const { return (data_[0] & 0x80u) == 0; }
    AnalogSignalLevel_t getAnalogSingalLevel() const;
    AnalogVideoSetup_t getAnalogVideoSetup() const;
    bool isAnalogSeparateSyncHVSignalsSupported() const { return isAnalogBit(0x08); }
    bool isAnalogCompositeSyncOnHorizontalSupported() const { return isAnalogBit(0x04); }
    bool isAnalogCompositeSyncOnGreenSupported() const { return isAnalogBit(0x02); }
    bool isAnalogSerrationOnVerticalSyncSupported() const { return isAnalogBit(0x01); }
    void setAnalogVideoInputDefinition(AnalogSignalLevel_t level, AnalogVideoSetup_t setup,
                                       bool separateSync, bool compositeSyncOnHorizontal,
                                       bool syncOnGreen, bool serration);
    DigitalColorDepth_t getDigitalColorDepth() const;
    DigitalInterface_t getDigitalInterface() const;
    void setDigitalColorDepth(DigitalColorDepth_t depth);
    void setDigitalInterface(DigitalInterface_t interface);

    // Bytes 21-22.
    bool isScreenSizeInformationPresent() const { return data_[1] != 0 && data_[2] != 0; }
    // True when exactly one byte is zero. With both zero, neither this nor the size test holds,
    // and the display states no dimensions.
    bool isAspectRatioInformationPresent() const { return (data_[1] == 0) != (data_[2] == 0); }
    unsigned char getScreenSizeHorizontal() const;
    unsigned char getScreenSizeVertical() const;
    bool setScreenSize(unsigned char horizontalCm, unsigned char verticalCm);
    void clearScreenSizeAndAspectRatio();
    bool setAspectRatio(float ratio);
    float getAspectRatio() const;
    bool isLandscapeScreen() const;
    bool isPortraitScreen() const;

    // Byte 23.
    EdidGammaRepresentation getGamma() { return EdidGammaRepresentation(data_ + 3); }
    // The const return value restricts a caller who uses it directly to the const members of the
    // gamma view, although it points at the same byte as getGamma().
    const EdidGammaRepresentation getGammaConst() const
    {
        return EdidGammaRepresentation(data_ + 3);
    }

    // Byte 24.
    bool isStandbyModeSupported() const { return (data_[4] & 0x80u) != 0; }
    bool isSuspendModeSupported() const { return (data_[4] & 0x40u) != 0; }
    bool isActiveOffSupported() const { return (data_[4] & 0x20u) != 0; }
    void setPowerFeatureSupport(bool standby, bool suspend, bool activeOff);
    AnalogColorType_t getAnalogColorType() const;
    void setAnalogColorType(AnalogColorType_t type);
    DigitalColorEncodingSupportedFormats_t getDigitalColorEncodingSupportedFormats() const;
    void setDigitalColorEncodingSupportedFormats(DigitalColorEncodingSupportedFormats_t formats);
    // Needs no bit test, because each of the four encoding formats includes RGB 4:4:4.
    bool isDigitalRgb444Supported() const { return true; }
    bool isDigitalYCrCb444Supported() const;
    bool isDigitalYCrCb422Supported() const;
    bool isSrgbColorspaceIsDefault() const { return (data_[4] & 0x04u) != 0; }
    void setSrgbColorspaceIsDefault(bool on);
    bool isPreferredTimingModeIncludesNativePixelFormat() const { return (data_[4] & 0x02u) != 0; }
    void setPreferredTimingModeIncludesNativePixelFormat(bool on);
    bool isDisplayIsContinousFrequency() const { return (data_[4] & 0x01u) != 0; }
    void setDisplayIsContinousFrequency(bool on);

private:
    // Tests isAnalog() first because a digital input uses the same low bits for its interface
    // code. For example, 0xA5 has bits 0x04 and 0x01 set, but its top bit marks it digital, so the
    // result is false.
    bool isAnalogBit(unsigned mask) const { return isAnalog() && (data_[0] & mask) != 0; }
    // Extracts bits 4-3 as 0 to 3; 0x0A gives 1. The number alone is ambiguous: 1 is rgbColor for
    // an analog input and rgb444YCrCb444 for a digital one.
    unsigned colorField() const { return (data_[4] >> 3) & 0x03u; }

    EdidBasicDisplayInfoStorage_t* data_;
};
