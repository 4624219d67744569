/*
 * Describes an HDMI vendor-specific block as typed getters and setters over a CeaDataBlockBase.
 * The object keeps no layout of its own: the private offset helpers derive each position from the
 * latency type and VIC count held in the block. A new block therefore starts with initialize(),
 * which sizes it and sets those two; the clock, flags, VICs, 3D formats and latencies are filled
 * in afterwards. For a block that came from elsewhere, isValid() combines the header, reserved
 * bit, 3D and VIC checks.
 */
#pragma once

#include "edid/CeaDataBlockBase.h"

#include <cstdint>

// HDMI vendor-specific data block (tag 3, OUI 00-0C-03). LB is the number
// of latency bytes, N the number of HDMI VICs; the fields behind them move
// with both. Every field outside the block's content reads as absent.
class CeaHdmiVendorSpecificDataBlock
{
public:
    // The clock byte counts 5 MHz steps, so 255 * 5 is the limit.
    static constexpr std::uint16_t kMaxTmdsClockMhz = 1275;
    static constexpr std::uint16_t kMaxLatencyMs = 500;
    // The largest value of the three-bit count field.
    static constexpr unsigned char kMaxVicCount = 7;
    // One bit per VIC position in a two-byte mask.
    static constexpr unsigned k3dMaskVicCount = 16;

    // Shift counts applied to 0x10 in the flag byte.
    enum ColorDepth_t : unsigned char { depth30 = 0, depth36 = 1, depth48 = 2 };
    enum LatencySupport_t : unsigned char {
        noLatency = 0,
        progressiveLatency = 1,
        progressiveAndInterlacedLatency = 2,
    };
    // The values are offsets from content byte 8. Bit 0 separates video from audio, so taking the
    // value modulo 2 turns an interlaced type into its progressive partner.
    enum LatencyType_t : unsigned char {
        videoLatency = 0,
        audioLatency = 1,
        interlacedVideoLatency = 2,
        interlacedAudioLatency = 3,
    };
    // The values are the masks themselves within content byte 7, unlike the depths above.
    enum ContentType_t : unsigned char { graphics = 1, photo = 2, cinema = 4, game = 8 };
    // Plain labels, not bit numbers; locate3dFormat() maps them to their bits.
    enum Supported3dFormat_t : unsigned char {
        framePacking = 0,
        topAndBottom = 1,
        sideBySideHalf = 2,
    };
    using HdmiVic_t = unsigned char;

    explicit CeaHdmiVendorSpecificDataBlock(unsigned char* block) : base_(block) {}
    explicit CeaHdmiVendorSpecificDataBlock(CeaDataBlockBase base) : base_(base) {}

    void initialize(LatencySupport_t latencySupport, bool hdmiVideoPresent, bool present3d,
                    unsigned char vicCount, unsigned char length3dExtra);
    bool isHeaderValid() const;
    void initializeHeader();

    std::uint16_t getCecAddress() const;
    void setCecAddress(std::uint16_t address);
    bool isAiSupported() const { return flag(0x80); }
    void setAiSupport(bool on) { setFlag(0x80, on); }
    bool isColorDepthSupported(ColorDepth_t depth) const;
    void setColorDepthSupport(ColorDepth_t depth, bool on);
    bool isYuvDeepColorSupported() const { return flag(0x08); }
    void setYuvDeepColorSupport(bool on) { setFlag(0x08, on); }
    bool isDviDualLinkSupported() const { return flag(0x01); }
    void setDviDualLinkSupport(bool on) { setFlag(0x01, on); }
    std::uint16_t getMaxTmdsClockMhz() const;
    bool setMaxTmdsClockMhz(std::uint16_t mhz);

    LatencySupport_t getLatencyFieldType() const;
    void setLatencyFieldType(LatencySupport_t type);
    // Counts from the flags stored in the block; the static overload lets initialize() size a
    // block before those flags exist.
    unsigned getLatencyByteCount() const { return getLatencyByteCount(getLatencyFieldType()); }
    static unsigned getLatencyByteCount(LatencySupport_t type);
    unsigned getLatencyByteOffset(LatencyType_t type) const;
    std::uint16_t getLatency(LatencyType_t type) const;
    bool isSupported(LatencyType_t type) const;
    bool isLatencyKnown(LatencyType_t type) const;
    // False above kMaxLatencyMs or when the block has no latency fields; nothing is written then.
    bool setLatency(LatencyType_t type, std::uint16_t ms);
    void setLatencyToUnknown(LatencyType_t type);
    void setToUnsupported(LatencyType_t type);

    bool isHdmiVideoPresent() const;
    void setHdmiVideoPresent(bool on);
    bool isContentTypeSupported(unsigned type) const;
    void setContentTypeSupport(unsigned type, bool on);
    unsigned char getVicCount() const;
    unsigned char get3dFieldLength() const;
    // Also resets the 3D length to 4, so call set3dSupported() afterwards.
    void setVicCount(unsigned char count);
    HdmiVic_t getVic(unsigned i) const;
    void setVic(unsigned i, HdmiVic_t vic);
    bool is3dSupported() const;
    void set3dSupported(bool on);
    bool is3dFormatSupported(Supported3dFormat_t format) const;
    void set3dFormatSupport(Supported3dFormat_t format, bool on);
    bool is3dSupportedForVic(unsigned k) const;
    void set3dSupportForVic(unsigned k, bool on);
    // The first byte of the further 3D information, or null without 3D or
    // when that byte lies outside the block.
    unsigned char* getAdditional3dInfoPtr() const;
    void initializeReservedFields();

    bool isReservedBitsValid() const;
    bool is3dFieldValid() const;
    bool isVicFieldValid() const;
    bool isValid() const;
    CeaDataBlockBase getBase() const { return base_; }

private:
    bool flag(unsigned mask) const;
    void setFlag(unsigned mask, bool on);
    static bool isContentType(unsigned type);
    // The chain of moving offsets. With progressive latency (two bytes) and two VICs, the 3D byte
    // is 10, the count byte 11, the VICs 12 and 13, and the structure starts at 14.
    unsigned threeDByte() const { return 8 + getLatencyByteCount(); }
    unsigned vicCountByte() const { return 9 + getLatencyByteCount(); }
    unsigned firstVicByte() const { return 10 + getLatencyByteCount(); }
    unsigned structureByte() const { return firstVicByte() + getVicCount(); }
    bool has3dFields() const { return isHdmiVideoPresent() && is3dSupported(); }
    // Where a 3D flag lives in the content; found is false without 3D fields.
    struct FlagPlace
    {
        // When false, reads give false and writes are skipped, so byte and mask are not used.
        bool found;
        unsigned byte;
        unsigned mask;
    };
    FlagPlace locate3dFormat(Supported3dFormat_t format) const;
    FlagPlace locateVicMask(unsigned k) const;
    bool isFlagSet(FlagPlace place) const;
    void setFlagAt(FlagPlace place, bool on);

    CeaDataBlockBase base_;
};
