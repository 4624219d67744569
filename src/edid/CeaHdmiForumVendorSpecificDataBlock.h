/*
 * Gives typed access to the fields of an HDMI Forum block through a CeaDataBlockBase. Byte 4 of
 * the content holds the character rate, byte 5 one flag per bit and byte 6 the 4:2:0 deep colour
 * bits. Call initialize() for a new block; to read an existing one, check isValid() first, as the
 * getters don't test the header.
 */
#pragma once

#include "edid/CeaDataBlockBase.h"

#include <cstdint>

// HDMI Forum vendor-specific data block (tag 3, OUI C4-5D-D8, version 1).
class CeaHdmiForumVendorSpecificDataBlock
{
public:
    // Four header bytes plus bytes 4, 5 and 6.
    static constexpr unsigned kContentLength = 7;
    // The largest rate one byte can hold: 255 * 5.
    static constexpr std::uint16_t kMaxCharacterRateMhz = 1275;

    // The values are shift counts for the mask in byte 6, so depth48 selects 0x04.
    enum ColorDepth_t : unsigned char { depth30 = 0, depth36 = 1, depth48 = 2 };

    explicit CeaHdmiForumVendorSpecificDataBlock(unsigned char* block) : base_(block) {}
    explicit CeaHdmiForumVendorSpecificDataBlock(CeaDataBlockBase base) : base_(base) {}

    void initialize(bool scdc, bool lte340Scramble, std::uint16_t maxCharacterRateMhz);
    bool isHeaderValid() const;
    void initializeHeader();

    std::uint16_t getMaxCharacterRate() const;
    bool setMaxCharacterRate(std::uint16_t mhz);
    bool isScdcPresent() const { return base_.isBitsSet(5, 0x80); }
    void setScdcSupport(bool on) { base_.setBit(5, 0x80, on); }
    bool isReadRequestCapable() const { return base_.isBitsSet(5, 0x40); }
    void setReadRequestSupport(bool on) { base_.setBit(5, 0x40, on); }
    bool isLte340ScrabmleSupport() const { return base_.isBitsSet(5, 0x08); }
    void setLte340ScrambleSupport(bool on) { base_.setBit(5, 0x08, on); }
    bool isIndependentViewSupported() const { return base_.isBitsSet(5, 0x04); }
    void setIndependentViewSupport(bool on) { base_.setBit(5, 0x04, on); }
    bool isDualViewSupported() const { return base_.isBitsSet(5, 0x02); }
    void setDualViewSupport(bool on) { base_.setBit(5, 0x02, on); }
    bool is3DOsdDisparitySupported() const { return base_.isBitsSet(5, 0x01); }
    void set3DOsdDisparitySupport(bool on) { base_.setBit(5, 0x01, on); }
    bool isDc420Supported(ColorDepth_t depth) const;
    void setDc420Support(ColorDepth_t depth, bool on);

    bool isValid() const;
    CeaDataBlockBase getBase() const { return base_; }

private:
    CeaDataBlockBase base_;
};
