/*
 * Describes a detailed timing as a value object whose accessors translate between plain counts and
 * the packed 20 bytes. Bytes 0-2 hold the pixel clock and byte 3 the flags; bytes 4-11 describe
 * the horizontal timing and bytes 12-19 the vertical one in the same order: active, blank, offset
 * with polarity, sync width. getData exposes the packed form for copying out.
 */
#pragma once

#include "edid/FactoryDetailedTimings.h"

#include <cstdint>

// One 20-byte DisplayID Type I detailed timing, held by value. Every count
// is stored minus one, so an all-zero descriptor reads 1 from each 16-bit
// getter; a missing timing shows in its preferred bit, not in a zero width.
class DisplayIdTypeIDetailedTimingDescriptor
{
public:
    static constexpr unsigned kSize = 20;

    // The field has four bits, so getAspectRatio can return values from 9 to 15 that have no name
    // here.
    enum AspectRatio : unsigned char {
        ratio1to1 = 0,
        ratio5to4 = 1,
        ratio4to3 = 2,
        ratio15to9 = 3,
        ratio16to9 = 4,
        ratio16to10 = 5,
        ratio64to27 = 6,
        ratio256to135 = 7,
        ratioFromActivePixels = 8,
    };
    enum ScanningType : unsigned char { progressive = 0, interlaced = 1 };
    enum Stereo3DSupport : unsigned char { mono = 0, stereo = 1, monoOrStereo = 2 };
    enum SyncPolarity : unsigned char { negative = 0, positive = 1 };

    // The empty initializer zeroes data_, which gives the all-zero descriptor described above,
    // with the preferred bit clear.
    DisplayIdTypeIDetailedTimingDescriptor() : data_() {}
    explicit DisplayIdTypeIDetailedTimingDescriptor(const unsigned char* bytes);

    // The pointer leads into this object and is good for as long as the object lives.
    const unsigned char* getData() const { return data_; }

    std::uint32_t getPixelClock() const;
    void setPixelClock(std::uint32_t tenKhz);
    AspectRatio getAspectRatio() const { return static_cast<AspectRatio>(data_[3] & 0x0Fu); }
    void setAspectRatio(AspectRatio ratio);
    ScanningType getScanningType() const;
    void setScanningType(ScanningType type);
    Stereo3DSupport getStereo3dSupport() const;
    void setStereo3dSupport(Stereo3DSupport support);
    // Bit 7 of the byte that also holds the aspect ratio (bits 0-3), the scanning type (bit 4) and
    // the stereo support (bits 5-6).
    bool isPreferredDetailedTiming() const { return (data_[3] & 0x80u) != 0; }
    void setPreferredDetailedTiming(bool on);

    std::uint16_t getHorizontalActivePixels() const { return arrayToUint16(data_ + 4); }
    void setHorizontalActivePixels(std::uint16_t n) { uint16ToArray(n, data_ + 4); }
    std::uint16_t getHorizontalBlankPixels() const { return arrayToUint16(data_ + 6); }
    void setHorizontalBlankPixels(std::uint16_t n) { uint16ToArray(n, data_ + 6); }
    // The offsets at bytes 8 and 16 go through getOffset instead of arrayToUint16, because their
    // top bit is the polarity of the same axis.
    std::uint16_t getHorizontalOffset() const { return getOffset(8); }
    void setHorizontalOffset(std::uint16_t n) { setOffset(8, n); }
    SyncPolarity getHorizontalSyncPolarity() const { return getPolarity(8); }
    void setHorizontalSyncPolarity(SyncPolarity polarity) { setPolarity(8, polarity); }
    std::uint16_t getHorizontalSyncWidth() const { return arrayToUint16(data_ + 10); }
    void setHorizontalSyncWidth(std::uint16_t n) { uint16ToArray(n, data_ + 10); }
    std::uint16_t getVerticalActiveLines() const { return arrayToUint16(data_ + 12); }
    void setVerticalActiveLines(std::uint16_t n) { uint16ToArray(n, data_ + 12); }
    std::uint16_t getVerticalBlankLines() const { return arrayToUint16(data_ + 14); }
    void setVerticalBlankLines(std::uint16_t n) { uint16ToArray(n, data_ + 14); }
    std::uint16_t getVerticalOffset() const { return getOffset(16); }
    void setVerticalOffset(std::uint16_t n) { setOffset(16, n); }
    SyncPolarity getVerticalSyncPolarity() const { return getPolarity(16); }
    void setVerticalSyncPolarity(SyncPolarity polarity) { setPolarity(16, polarity); }
    std::uint16_t getVerticalSyncWidth() const { return arrayToUint16(data_ + 18); }
    void setVerticalSyncWidth(std::uint16_t n) { uint16ToArray(n, data_ + 18); }

    void fillWithFactoryTiming(const FactoryDetailedTimings::DetailedTiming_t* timing);

    // The 16-bit fields are stored minus one.
    static void uint16ToArray(std::uint16_t value, unsigned char* bytes);
    // Inverse of uint16ToArray: the bytes 7F 07 are 0x077F, or 1919, and give 1920.
    static std::uint16_t arrayToUint16(const unsigned char* bytes);

private:
    // byte is the index of the field's low byte, 8 for horizontal or 16 for vertical; it isn't
    // checked against kSize.
    std::uint16_t getOffset(unsigned byte) const;
    void setOffset(unsigned byte, std::uint16_t n);
    SyncPolarity getPolarity(unsigned byte) const;
    void setPolarity(unsigned byte, SyncPolarity polarity);

    unsigned char data_[kSize];
};
