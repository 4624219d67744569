/*
 * Lays out, edits and checks the HDMI vendor-specific block. The content starts with the OUI, the
 * physical address, a flag byte, the TMDS clock and the latency flags; then come optional latency
 * bytes, the video fields, the HDMI VICs and the 3D bytes. Offsets behind byte 7 are worked out
 * anew on each access from the latency flags and the VIC count stored in the block, so those must
 * be written before the fields that follow them. Setters for a field whose controlling flag is off
 * mostly do nothing.
 */
#include "edid/CeaHdmiVendorSpecificDataBlock.h"

namespace {

constexpr unsigned char kOui[] = {0x03, 0x0C, 0x00};
constexpr unsigned kHdmiFlagsByte = 5;
constexpr unsigned kTmdsByte = 6;
constexpr unsigned kLatencyFlagsByte = 7;
constexpr unsigned kFirstLatencyByte = 8;
constexpr unsigned char kLatencyUnknown = 0;
constexpr unsigned char kLatencyUnsupported = 255;
// Code 251 stands for (251 - 1) * 2 = 500 ms, which is kMaxLatencyMs.
constexpr unsigned char kLastLatencyCode = 251;
constexpr unsigned char kHdmiVicLimit = 108;
// Two structure bytes and two VIC mask bytes.
constexpr unsigned kDefault3dLength = 4;

}  // namespace

bool CeaHdmiVendorSpecificDataBlock::isHeaderValid() const
{
    // The length test guards the three comparisons, so a block too short for an OUI is rejected.
    return base_.getContentLengthInside() >= sizeof(kOui) && base_.getContentByte(0) == kOui[0] &&
           base_.getContentByte(1) == kOui[1] && base_.getContentByte(2) == kOui[2];
}

void CeaHdmiVendorSpecificDataBlock::initializeHeader()
{
    for (unsigned i = 0; i < sizeof(kOui); ++i) {
        base_.setContentByte(i, kOui[i]);
    }
}

// Sizes the block for the chosen options and then fills it from front to back. Progressive
// latency, video, 3D, two VICs and one extra 3D byte give 8 + 2 + 2 + 2 + 4 + 1 = 19 content
// bytes. Without HDMI video, the VIC count and both 3D arguments add nothing.
void CeaHdmiVendorSpecificDataBlock::initialize(LatencySupport_t latencySupport,
                                                bool hdmiVideoPresent, bool present3d,
                                                unsigned char vicCount, unsigned char length3dExtra)
{
    base_.initialize(CeaDataBlockBase::vendorSpecific);
    // The count field has three bits, so more than seven VICs count as seven.
    const unsigned char vics = vicCount < kMaxVicCount ? vicCount : kMaxVicCount;
    unsigned length = kFirstLatencyByte + getLatencyByteCount(latencySupport);
    if (hdmiVideoPresent) {
        length += 2u + vics;
        if (present3d) {
            length += kDefault3dLength + length3dExtra;
        }
    }
    base_.setContentLength(length);
    base_.clearContent();
    initializeHeader();
    // The order matters from here on. The latency type fixes where the video fields lie, and
    // setVicCount() does nothing until video is marked present.
    setLatencyFieldType(latencySupport);
    setHdmiVideoPresent(hdmiVideoPresent);
    setVicCount(vics);
    initializeReservedFields();
    // Has to follow setVicCount(), which writes a 3D length of 4; with 3D off this call sets that
    // length back to 0.
    set3dSupported(present3d);
    if (latencySupport != noLatency) {
        setLatencyToUnknown(videoLatency);
        setLatencyToUnknown(audioLatency);
    }
    if (latencySupport == progressiveAndInterlacedLatency) {
        setLatencyToUnknown(interlacedVideoLatency);
        setLatencyToUnknown(interlacedAudioLatency);
    }
}

std::uint16_t CeaHdmiVendorSpecificDataBlock::getCecAddress() const
{
    return static_cast<std::uint16_t>((base_.getContentByte(3) << 8) | base_.getContentByte(4));
}

void CeaHdmiVendorSpecificDataBlock::setCecAddress(std::uint16_t address)
{
    base_.setContentByte(3, address >> 8);
    base_.setContentByte(4, address & 0xFFu);
}

bool CeaHdmiVendorSpecificDataBlock::flag(unsigned mask) const
{
    // The flag byte is optional. A block that ends after the physical address reads every flag as
    // false.
    return base_.getContentLength() > kHdmiFlagsByte && base_.isBitsSet(kHdmiFlagsByte, mask);
}

void CeaHdmiVendorSpecificDataBlock::setFlag(unsigned mask, bool on)
{
    if (base_.getContentLength() > kHdmiFlagsByte) {
        base_.setBit(kHdmiFlagsByte, mask, on);
    }
}

bool CeaHdmiVendorSpecificDataBlock::isColorDepthSupported(ColorDepth_t depth) const
{
    // Depths 0, 1 and 2 map to 0x10, 0x20 and 0x40; testing the depth first keeps the shift off
    // the top bit, which is the AI flag.
    return depth <= depth48 && flag(0x10u << depth);
}

void CeaHdmiVendorSpecificDataBlock::setColorDepthSupport(ColorDepth_t depth, bool on)
{
    if (depth <= depth48) {
        setFlag(0x10u << depth, on);
    }
}

std::uint16_t CeaHdmiVendorSpecificDataBlock::getMaxTmdsClockMhz() const
{
    return static_cast<std::uint16_t>(base_.getContentByte(kTmdsByte) * 5u);
}

// Rounds up to the next 5 MHz step: the sink must not be told less.
bool CeaHdmiVendorSpecificDataBlock::setMaxTmdsClockMhz(std::uint16_t mhz)
{
    if (mhz > kMaxTmdsClockMhz) {
        return false;
    }
    // 297 gives 301 / 5 = 60, read back as 300; 1275 gives 255, so the largest accepted clock
    // still fits the byte.
    return base_.setContentByte(kTmdsByte, (mhz + 4u) / 5u);
}

CeaHdmiVendorSpecificDataBlock::LatencySupport_t
CeaHdmiVendorSpecificDataBlock::getLatencyFieldType() const
{
    // Bit 0x40 counts only together with 0x80; on its own it still means no latency fields.
    if (base_.getContentLength() <= kLatencyFlagsByte ||
        !base_.isBitsSet(kLatencyFlagsByte, 0x80)) {
        return noLatency;
    }
    return base_.isBitsSet(kLatencyFlagsByte, 0x40) ? progressiveAndInterlacedLatency
                                                    : progressiveLatency;
}

// Changes the two flags only. Neither the content length nor the bytes behind the latency fields
// move, so the type has to be settled before the video, VIC and 3D fields are written.
void CeaHdmiVendorSpecificDataBlock::setLatencyFieldType(LatencySupport_t type)
{
    if (type > progressiveAndInterlacedLatency) {
        return;
    }
    base_.setBit(kLatencyFlagsByte, 0x80, type != noLatency);
    base_.setBit(kLatencyFlagsByte, 0x40, type == progressiveAndInterlacedLatency);
}

unsigned CeaHdmiVendorSpecificDataBlock::getLatencyByteCount(LatencySupport_t type)
{
    switch (type) {
        case progressiveLatency:
            return 2;
        case progressiveAndInterlacedLatency:
            return 4;
        default:
            return 0;
    }
}

// With progressive latencies only, the interlaced ones are the progressive.
unsigned CeaHdmiVendorSpecificDataBlock::getLatencyByteOffset(LatencyType_t type) const
{
    // Interlaced audio (3) lies in byte 11 when both pairs are present, and in byte 9, the audio
    // byte, when only the progressive pair is. Without latency fields the result has no meaning,
    // so callers test the type first.
    unsigned index = type & 0x03u;
    if (getLatencyFieldType() == progressiveLatency) {
        index %= 2;
    }
    return kFirstLatencyByte + index;
}

std::uint16_t CeaHdmiVendorSpecificDataBlock::getLatency(LatencyType_t type) const
{
    if (getLatencyFieldType() == noLatency) {
        return 0;
    }
    const unsigned char code = base_.getContentByte(getLatencyByteOffset(type));
    // A result of 0 is ambiguous: it covers missing, unknown and unsupported latencies, codes 252
    // to 254, and code 1, which is a real 0 ms. isLatencyKnown() tells unknown and unsupported
    // apart from the rest.
    if (code == kLatencyUnknown || code > kLastLatencyCode) {
        return 0;
    }
    // Codes count 2 ms steps from 1, so 51 means 100 ms.
    return static_cast<std::uint16_t>((code - 1u) * 2u);
}

// An unknown latency still counts as supported here; only the code 255 or a missing byte says
// otherwise.
bool CeaHdmiVendorSpecificDataBlock::isSupported(LatencyType_t type) const
{
    return getLatencyFieldType() != noLatency &&
           base_.isContentByteInside(getLatencyByteOffset(type)) &&
           base_.getContentByte(getLatencyByteOffset(type)) != kLatencyUnsupported;
}

bool CeaHdmiVendorSpecificDataBlock::isLatencyKnown(LatencyType_t type) const
{
    return isSupported(type) && base_.getContentByte(getLatencyByteOffset(type)) != kLatencyUnknown;
}

bool CeaHdmiVendorSpecificDataBlock::setLatency(LatencyType_t type, std::uint16_t ms)
{
    if (ms > kMaxLatencyMs || getLatencyFieldType() == noLatency) {
        return false;
    }
    // Odd values round down: 101 ms stores 51, which reads back as 100.
    return base_.setContentByte(getLatencyByteOffset(type), ms / 2u + 1u);
}

void CeaHdmiVendorSpecificDataBlock::setLatencyToUnknown(LatencyType_t type)
{
    if (getLatencyFieldType() != noLatency) {
        base_.setContentByte(getLatencyByteOffset(type), kLatencyUnknown);
    }
}

// Like the other latency setters, does nothing when the block has no latency fields.
void CeaHdmiVendorSpecificDataBlock::setToUnsupported(LatencyType_t type)
{
    if (getLatencyFieldType() != noLatency) {
        base_.setContentByte(getLatencyByteOffset(type), kLatencyUnsupported);
    }
}

bool CeaHdmiVendorSpecificDataBlock::isHdmiVideoPresent() const
{
    return base_.getContentLength() > kLatencyFlagsByte && base_.isBitsSet(kLatencyFlagsByte, 0x20);
}

// Sets the flag without growing the block; initialize() is what reserves room for the video
// fields.
void CeaHdmiVendorSpecificDataBlock::setHdmiVideoPresent(bool on)
{
    base_.setBit(kLatencyFlagsByte, 0x20, on);
}

bool CeaHdmiVendorSpecificDataBlock::isContentType(unsigned type)
{
    // Accepts exactly one type at a time. A combined mask such as 3 is refused, which also keeps
    // callers away from the reserved, video and latency bits of the same byte.
    return type == graphics || type == photo || type == cinema || type == game;
}

bool CeaHdmiVendorSpecificDataBlock::isContentTypeSupported(unsigned type) const
{
    return isContentType(type) && base_.getContentLength() > kLatencyFlagsByte &&
           base_.isBitsSet(kLatencyFlagsByte, type);
}

void CeaHdmiVendorSpecificDataBlock::setContentTypeSupport(unsigned type, bool on)
{
    if (isContentType(type)) {
        base_.setBit(kLatencyFlagsByte, type, on);
    }
}

unsigned char CeaHdmiVendorSpecificDataBlock::getVicCount() const
{
    // One byte holds the VIC count in its top three bits and the 3D length in the low five: 0x44
    // is two VICs and four 3D bytes.
    return isHdmiVideoPresent()
               ? static_cast<unsigned char>(base_.getContentByte(vicCountByte()) >> 5)
               : 0;
}

unsigned char CeaHdmiVendorSpecificDataBlock::get3dFieldLength() const
{
    return isHdmiVideoPresent()
               ? static_cast<unsigned char>(base_.getContentByte(vicCountByte()) & 0x1Fu)
               : 0;
}

void CeaHdmiVendorSpecificDataBlock::setVicCount(unsigned char count)
{
    if (isHdmiVideoPresent() && count <= kMaxVicCount) {
        // Writes the whole byte, so the 3D length becomes 4 whatever it was. Seven VICs give 7 *
        // 32 + 4 = 228, which still fits.
        base_.setContentByte(vicCountByte(), count * 32u + kDefault3dLength);
    }
}

CeaHdmiVendorSpecificDataBlock::HdmiVic_t CeaHdmiVendorSpecificDataBlock::getVic(unsigned i) const
{
    // The count is 0 without HDMI video, so this test covers that case as well.
    if (i >= getVicCount()) {
        return 0;
    }
    const unsigned char vic = base_.getContentByte(firstVicByte() + i);
    // Codes from 108 up read as 0, the same as a missing VIC.
    return vic < kHdmiVicLimit ? vic : 0;
}

void CeaHdmiVendorSpecificDataBlock::setVic(unsigned i, HdmiVic_t vic)
{
    // The count must be set first; a position beyond it is ignored.
    if (isHdmiVideoPresent() && i < getVicCount()) {
        base_.setContentByte(firstVicByte() + i, vic);
    }
}

bool CeaHdmiVendorSpecificDataBlock::is3dSupported() const
{
    return isHdmiVideoPresent() && base_.isBitsSet(threeDByte(), 0x80);
}

// 3D present comes with the 3D multi code "structure and mask" (bits 6-5 =
// 10) and the 3D length of those four bytes.
void CeaHdmiVendorSpecificDataBlock::set3dSupported(bool on)
{
    if (!isHdmiVideoPresent()) {
        return;
    }
    // Kept so that the VIC count in the top three bits survives: with two VICs, turning 3D off
    // leaves 0x40.
    const unsigned char lengthByte = base_.getContentByte(vicCountByte());
    if (on) {
        base_.setBit(threeDByte(), 0xC0, true);
        base_.setBit(threeDByte(), 0x20, false);
        base_.setContentByte(vicCountByte(), (lengthByte & 0xE0u) | kDefault3dLength);
    } else {
        base_.setBit(threeDByte(), 0xE0, false);
        base_.setContentByte(vicCountByte(), lengthByte & 0xE0u);
    }
}

CeaHdmiVendorSpecificDataBlock::FlagPlace CeaHdmiVendorSpecificDataBlock::locate3dFormat(
    Supported3dFormat_t format) const
{
    if (!has3dFields()) {
        return {false, 0, 0};
    }
    // The structure bits form a 16-bit word, high byte first. Frame packing is bit 0,
    // top-and-bottom bit 6 and side-by-side half bit 8, which is bit 0 of the first byte.
    switch (format) {
        case framePacking:
            return {true, structureByte() + 1, 0x01};
        case topAndBottom:
            return {true, structureByte() + 1, 0x40};
        case sideBySideHalf:
            return {true, structureByte(), 0x01};
        default:
            return {false, 0, 0};
    }
}

// The 3D mask: bits 15-8 in the first byte, bits 7-0 in the second.
CeaHdmiVendorSpecificDataBlock::FlagPlace CeaHdmiVendorSpecificDataBlock::locateVicMask(
    unsigned k) const
{
    if (!has3dFields() || k >= k3dMaskVicCount) {
        return {false, 0, 0};
    }
    // The mask follows the two structure bytes. VIC position 3 is bit 0x08 at offset 3, position 9
    // is bit 0x02 at offset 2.
    return {true, structureByte() + (k < 8 ? 3u : 2u), 1u << (k % 8)};
}

bool CeaHdmiVendorSpecificDataBlock::isFlagSet(FlagPlace place) const
{
    return place.found && base_.isBitsSet(place.byte, place.mask);
}

void CeaHdmiVendorSpecificDataBlock::setFlagAt(FlagPlace place, bool on)
{
    // Without 3D fields the request is dropped silently, so set3dSupported(true) has to come
    // before any format or mask bit.
    if (place.found) {
        base_.setBit(place.byte, place.mask, on);
    }
}

bool CeaHdmiVendorSpecificDataBlock::is3dFormatSupported(Supported3dFormat_t format) const
{
    return isFlagSet(locate3dFormat(format));
}

void CeaHdmiVendorSpecificDataBlock::set3dFormatSupport(Supported3dFormat_t format, bool on)
{
    setFlagAt(locate3dFormat(format), on);
}

bool CeaHdmiVendorSpecificDataBlock::is3dSupportedForVic(unsigned k) const
{
    return isFlagSet(locateVicMask(k));
}

void CeaHdmiVendorSpecificDataBlock::set3dSupportForVic(unsigned k, bool on)
{
    setFlagAt(locateVicMask(k), on);
}

unsigned char* CeaHdmiVendorSpecificDataBlock::getAdditional3dInfoPtr() const
{
    // Skips the two structure bytes and the two mask bytes.
    const unsigned byte = structureByte() + 4;
    if (!is3dSupported() || !base_.isContentByteInside(byte)) {
        return nullptr;
    }
    return base_.getContent() + byte;
}

void CeaHdmiVendorSpecificDataBlock::initializeReservedFields()
{
    // Clears the bits that isReservedBitsValid() tests. The 3D byte exists only with HDMI video,
    // hence the condition below.
    base_.setBit(kHdmiFlagsByte, 0x06, false);
    base_.setBit(kLatencyFlagsByte, 0x10, false);
    if (isHdmiVideoPresent()) {
        base_.setBit(threeDByte(), 0x07, false);
    }
}

bool CeaHdmiVendorSpecificDataBlock::isReservedBitsValid() const
{
    // A block that ends before the flag byte has no reserved bits to break the rule.
    if (base_.getContentLength() <= kHdmiFlagsByte) {
        return true;
    }
    if ((base_.getContentByte(kHdmiFlagsByte) & 0x06u) != 0 ||
        (base_.getContentByte(kLatencyFlagsByte) & 0x10u) != 0) {
        return false;
    }
    return !isHdmiVideoPresent() || (base_.getContentByte(threeDByte()) & 0x07u) == 0;
}

bool CeaHdmiVendorSpecificDataBlock::is3dFieldValid() const
{
    const unsigned char length = get3dFieldLength();
    // Without 3D the length must be 0, so a leftover length makes the block invalid.
    return is3dSupported() ? (length == 2 || length == 4) : length == 0;
}

bool CeaHdmiVendorSpecificDataBlock::isVicFieldValid() const
{
    for (unsigned i = 0; i < getVicCount(); ++i) {
        // Tests the stored byte and not getVic(), which also returns 0 for codes from 108 up.
        if (base_.getContentByte(firstVicByte() + i) == 0) {
            return false;
        }
    }
    return true;
}

bool CeaHdmiVendorSpecificDataBlock::isValid() const
{
    // Tag and OUI are tested first, since the later checks mean something only for an HDMI block.
    return base_.getTag() == CeaDataBlockBase::vendorSpecific && isHeaderValid() &&
           isReservedBitsValid() && is3dFieldValid() && isVicFieldValid();
}
