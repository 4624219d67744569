/*
 * Gives typed access to a detailed timing without copying it: an object is only a pointer into the
 * image. The 12-bit fields share get12 and set12 and differ just in their byte positions, while
 * the 10-bit and 6-bit fields have code of their own. The sync getters build on one another,
 * because the bits of byte 17 change meaning between analog, digital composite and digital
 * separate sync; the mode written last decides which of them can be true.
 */
#pragma once

#include <cstdint>

using EdidDetailedTimingDescriptorStorage_t = unsigned char;

// One 18-byte detailed timing descriptor, in the base block or in the
// detailed timing area of a CEA-861 block. A view over the shared zero bytes
// that a failed look-up returns reads as an invalid timing and writes nothing.
class EdidDetailedTimingDescriptor
{
public:
    static constexpr unsigned kSize = 18;
    // The largest value of each field width: 2^12 - 1, 2^10 - 1 and 2^6 - 1. Setters refuse
    // anything above instead of cutting bits off.
    static constexpr std::uint16_t kLimit12Bit = 4095;
    static constexpr std::uint16_t kLimit10Bit = 1023;
    static constexpr unsigned char kLimit6Bit = 63;

    // The numbers are indexes into kStereoPatterns, not the bits stored in byte 17, so enum and
    // table must keep the same order: fieldSequentialLeft is 2 and is stored as 0x40.
    enum StereoSupport_t : unsigned char {
        noStereo = 0,
        fieldSequentialRight = 1,
        fieldSequentialLeft = 2,
        interleavedRightEven = 3,
        interleavedLeftEven = 4,
        fourWayInterleaved = 5,
        sideBySideInterleaved = 6,
    };

    explicit EdidDetailedTimingDescriptor(EdidDetailedTimingDescriptorStorage_t* data) : data_(data)
    {}

    // The pixel clock alone decides: setting it to 0 makes the timing invalid, whatever the other
    // fields hold.
    bool isValid() const { return data_[0] != 0 || data_[1] != 0; }
    // Hands out writable bytes even from a const object; writes through the pointer skip the
    // limits and the writable() test.
    EdidDetailedTimingDescriptorStorage_t* getDataRaw() const { return data_; }
    float getRefreshRate() const;

    // Counts steps of 10 kHz: 14850 is 148.5 MHz.
    std::uint16_t getPixelClock() const;
    void setPixelClock(std::uint16_t tenKhz);
    std::uint16_t getHorizontalAddressablePixelCnt() const { return get12(2, 4, true); }
    bool setHorizontalAddressablePixelCnt(std::uint16_t n) { return set12(2, 4, true, n); }
    std::uint16_t getHorizontalBlankingPixelCnt() const { return get12(3, 4, false); }
    bool setHorizontalBlankingPixelCnt(std::uint16_t n) { return set12(3, 4, false, n); }
    std::uint16_t getVerticalAddressableLineCnt() const { return get12(5, 7, true); }
    bool setVerticalAddressableLineCnt(std::uint16_t n) { return set12(5, 7, true, n); }
    std::uint16_t getVerticalBlankingLineCnt() const { return get12(6, 7, false); }
    bool setVerticalBlankingLineCnt(std::uint16_t n) { return set12(6, 7, false, n); }
    std::uint16_t getHorizontalFrontPorchPixelCnt() const;
    bool setHorizontalFrontPorchPixelCnt(std::uint16_t n);
    std::uint16_t getHorizontalSyncPulseWidth() const;
    bool setHorizontalSyncPulseWidth(std::uint16_t n);
    unsigned char getVerticalFrontPorchLineCnt() const;
    bool setVerticalFrontPorchLineCnt(unsigned char n);
    unsigned char getVerticalSyncPulseWidth() const;
    bool setVerticalSyncPulseWidth(unsigned char n);
    std::uint16_t getHorizontalImageSizeMm() const { return get12(12, 14, true); }
    bool setHorizontalImageSizeMm(std::uint16_t mm) { return set12(12, 14, true, mm); }
    std::uint16_t getVerticalImageSizeMm() const { return get12(13, 14, false); }
    bool setVerticalImageSizeMm(std::uint16_t mm) { return set12(13, 14, false, mm); }
    unsigned char getRightAndLeftBorderPixelCnt() const { return data_[15]; }
    void setRightAndLeftBorderPixelCnt(unsigned char n);
    unsigned char getTopAndBottomBorderPixelCnt() const { return data_[16]; }
    void setTopAndBottomBorderPixelCnt(unsigned char n);

    // Flags byte 17.
    bool isInterlaced() const { return (data_[17] & 0x80u) != 0; }
    void setInterlaced(bool on);
    StereoSupport_t getStereoSupport() const;
    void setStereoSupport(StereoSupport_t stereo);
    // A clear bit means analog, so a flags byte of zero reads as analog sync.
    bool isAnalogSync() const { return (data_[17] & 0x10u) == 0; }
    bool isDigitalSync() const { return !isAnalogSync(); }
    // The mode is tested first because the bits are reused: 0x04 stands for serrations here and in
    // composite sync, but for the vertical polarity in separate sync.
    bool isAnalogSyncBipolarComposite() const { return isAnalogSync() && flag(0x08); }
    bool isAnalogSyncWithSerrations() const { return isAnalogSync() && flag(0x04); }
    bool isAnalogSyncOnAllColorSignals() const { return isAnalogSync() && flag(0x02); }
    void setAnalogSync(bool bipolar, bool serrations, bool onAllColorSignals);
    bool isDigitalCompositeSync() const { return isDigitalSync() && !flag(0x08); }
    bool isDigitalCompositeSyncWithSerrations() const
    {
        return isDigitalCompositeSync() && flag(0x04);
    }
    void setDigitalCompositeSync(bool serrations);
    bool isDigitalSeparateSync() const { return isDigitalSync() && flag(0x08); }
    bool isDigitalSeparateSyncVsPositive() const { return isDigitalSeparateSync() && flag(0x04); }
    bool isDigitalSeparateSyncHsPositive() const { return isDigitalSeparateSync() && flag(0x02); }
    void setDigitalSepareteSync(bool vsPositive, bool hsPositive);

private:
    bool writable() const;
    bool flag(unsigned mask) const { return (data_[17] & mask) != 0; }
    // A 12-bit field: its low byte, and the high or low nibble of a shared byte.
    std::uint16_t get12(unsigned lowByte, unsigned nibbleByte, bool highNibble) const;
    bool set12(unsigned lowByte, unsigned nibbleByte, bool highNibble, std::uint16_t value);

    // Not owned; the memory must outlive the view and reach up to byte 17.
    EdidDetailedTimingDescriptorStorage_t* data_;
};
