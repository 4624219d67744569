/*
 * Translates between raw frame bytes and packets, with both directions sharing mode_, masking_ and
 * maskingKey_. createFromRawData and createFromPacket settle mode_ and masking_ first, because
 * calculateHeaderLength derives the payload's offset from them. The field getters then read
 * through raw_ and the field setters write through out_, so each group needs its pointer set
 * beforehand. Both pointers refer to the caller's buffer and are not owned.
 * getAnnouncedFrameLength stands apart: it is static and works from its arguments alone.
 */
#include "protocol/WebSocketPacketFactory.h"

#include <cstring>

namespace {
constexpr uint8_t kFinBit = 0x80;
constexpr uint8_t kOpcodeMask = 0x0F;
constexpr uint8_t kMaskBit = 0x80;
constexpr uint8_t kLengthCodeMask = 0x7F;
constexpr uint8_t kLength16 = 126;
constexpr uint8_t kLength64 = 127;
constexpr unsigned int kMaskingKeyLength = 4;

unsigned int modeFromLengthCode(uint8_t code)
{
    return code == kLength16 ? 2 : code == kLength64 ? 8 : 0;
}

// Byte 0 is the least significant one, whatever the host's byte order: for key 0x04030201, index 5
// gives 5 % 4 = 1, a shift by 8 and so 0x02.
uint8_t keyByte(uint32_t key, uint64_t index)
{
    return static_cast<uint8_t>(key >> (8 * (index % 4)));
}
}  // namespace

uint64_t WebSocketPacketFactory::getAnnouncedFrameLength(const uint8_t* raw, unsigned int length)
{
    if (length < kMinHeaderLength) {
        return 0;
    }
    const unsigned int mode = modeFromLengthCode(raw[1] & kLengthCodeMask);
    const unsigned int header =
        kMinHeaderLength + mode + ((raw[1] & kMaskBit) ? kMaskingKeyLength : 0);
    // The masking key is counted in the header but need not have arrived, since the length bytes
    // alone settle the total.
    if (length < kMinHeaderLength + mode) {
        return 0;
    }
    uint64_t payload = raw[1] & kLengthCodeMask;
    // The extended length is big-endian and replaces the code. With raw[1] = 0xFE and then 0x01
    // 0x00, mode is 2, payload is 256 and header is 2 + 2 + 4 = 8, so the result is 264.
    if (mode != 0) {
        payload = 0;
        for (unsigned int i = 0; i < mode; ++i) {
            payload = payload << 8 | raw[kMinHeaderLength + i];
        }
    }
    // A 64-bit length near its maximum must not wrap when the header is
    // added.
    if (payload > UINT64_MAX - header) {
        return UINT64_MAX;
    }
    return header + payload;
}

int WebSocketPacketFactory::createFromRawData(const uint8_t* raw, unsigned int length,
                                              WebSocketPacket* packet)
{
    if (length < kMinHeaderLength) {
        return -1;
    }
    raw_ = raw;
    mode_ = getPayloadLengthModeFromRaw();
    masking_ = getMaskingEnabled();
    const unsigned int header = calculateHeaderLength();
    // The first two bytes fix the header's size; the length bytes and the key may be read only
    // after this check.
    if (length < header) {
        return -1;
    }
    maskingKey_ = masking_ ? getMaskingKey() : 0;
    const uint64_t payloadLength = getPayloadLength();
    // Subtracting from length cannot wrap after the check above, whereas adding header to a huge
    // announced length could. The packet is untouched on every -1 path.
    if (payloadLength > length - header) {
        return -1;
    }
    packet->setFin(getFin());
    packet->setOpcode(getOpcode());
    if (masking_) {
        packet->enableMasking(maskingKey_);
    } else {
        packet->disableMasking();
    }
    if (payloadLength == 0) {
        packet->setPayload(nullptr, 0);
    } else {
        // A temporary buffer takes the unmasked bytes, because setPayload makes its own copy and
        // does not take ownership.
        uint8_t* payload = new uint8_t[payloadLength];
        getPayload(payload, payloadLength);
        packet->setPayload(payload, payloadLength);
        delete[] payload;
    }
    return static_cast<int>(header + payloadLength);
}

int WebSocketPacketFactory::createFromPacket(const WebSocketPacket* packet, uint8_t* out,
                                             unsigned int capacity)
{
    const uint64_t payloadLength = packet->getPayloadLength();
    mode_ = getPayloadLengthModeFromPacket(payloadLength);
    masking_ = packet->isMaskingEnabled();
    maskingKey_ = packet->getMaskingKey();
    const unsigned int header = calculateHeaderLength();
    // The header is checked before it is subtracted, so capacity - header cannot wrap; nothing is
    // written when the frame does not fit.
    if (capacity < kMinHeaderLength || capacity < header || payloadLength > capacity - header) {
        return -1;
    }
    out_ = out;
    // The setters for the first two bytes keep the bits they do not own, so stale buffer content
    // would leak into the frame's reserved bits without this clearing.
    std::memset(out_, 0, header + payloadLength);
    setFin(packet->getFin());
    setOpcode(packet->getOpcode());
    setMaskingEnabled(masking_);
    if (masking_) {
        setMaskingKey(maskingKey_);
    }
    setPayloadLength(payloadLength);
    setPayload(packet->getPayload(), payloadLength);
    return static_cast<int>(header + payloadLength);
}

bool WebSocketPacketFactory::getFin() const
{
    return (raw_[0] & kFinBit) != 0;
}

WebSocketOpcode WebSocketPacketFactory::getOpcode() const
{
    return static_cast<WebSocketOpcode>(raw_[0] & kOpcodeMask);
}

bool WebSocketPacketFactory::getMaskingEnabled() const
{
    return (raw_[1] & kMaskBit) != 0;
}

uint32_t WebSocketPacketFactory::getMaskingKey() const
{
    // The key follows the extended length bytes, so mode_ must already belong to this frame:
    // offset 2, 4 or 10.
    const uint8_t* key = raw_ + kMinHeaderLength + mode_;
    return static_cast<uint32_t>(key[0]) | static_cast<uint32_t>(key[1]) << 8 |
           static_cast<uint32_t>(key[2]) << 16 | static_cast<uint32_t>(key[3]) << 24;
}

uint64_t WebSocketPacketFactory::getPayloadLength() const
{
    if (mode_ == 0) {
        return raw_[1] & kLengthCodeMask;
    }
    uint64_t length = 0;
    for (unsigned int i = 0; i < mode_; ++i) {
        length = length << 8 | raw_[kMinHeaderLength + i];
    }
    return length;
}

void WebSocketPacketFactory::getPayload(uint8_t* destination, uint64_t len) const
{
    const uint8_t* payload = raw_ + calculateHeaderLength();
    for (uint64_t i = 0; i < len; ++i) {
        destination[i] = masking_ ? payload[i] ^ keyByte(maskingKey_, i) : payload[i];
    }
}

void WebSocketPacketFactory::setFin(bool fin)
{
    out_[0] = static_cast<uint8_t>((out_[0] & ~kFinBit) | (fin ? kFinBit : 0));
}

void WebSocketPacketFactory::setOpcode(WebSocketOpcode opcode)
{
    out_[0] = static_cast<uint8_t>((out_[0] & ~kOpcodeMask) | (opcode & kOpcodeMask));
}

void WebSocketPacketFactory::setMaskingEnabled(bool enabled)
{
    masking_ = enabled;
    out_[1] = static_cast<uint8_t>((out_[1] & ~kMaskBit) | (enabled ? kMaskBit : 0));
}

void WebSocketPacketFactory::setMaskingKey(uint32_t key)
{
    maskingKey_ = key;
    // mode_ must already match the payload length, or the key would land on the length bytes.
    uint8_t* out = out_ + kMinHeaderLength + mode_;
    for (unsigned int i = 0; i < kMaskingKeyLength; ++i) {
        out[i] = keyByte(key, i);
    }
}

void WebSocketPacketFactory::setPayloadLength(uint64_t length)
{
    mode_ = getPayloadLengthModeFromPacket(length);
    // A length of 300 (0x012C) gives mode 2, code 126 and the bytes 0x01 0x2C; a length of 5 is
    // stored as the code itself.
    const uint8_t code = mode_ == 8   ? kLength64
                         : mode_ == 2 ? kLength16
                                      : static_cast<uint8_t>(length);
    out_[1] = static_cast<uint8_t>((out_[1] & kMaskBit) | code);
    for (unsigned int i = 0; i < mode_; ++i) {
        out_[kMinHeaderLength + i] = static_cast<uint8_t>(length >> (8 * (mode_ - 1 - i)));
    }
}

void WebSocketPacketFactory::setPayload(const uint8_t* source, uint64_t len)
{
    uint8_t* payload = out_ + calculateHeaderLength();
    for (uint64_t i = 0; i < len; ++i) {
        // The index into the key counts from the start of the payload, and applying the same XOR
        // again restores the bytes, which is what getPayload does.
        payload[i] = masking_ ? source[i] ^ keyByte(maskingKey_, i) : source[i];
    }
}

unsigned int WebSocketPacketFactory::getPayloadLengthModeFromRaw() const
{
    return modeFromLengthCode(raw_[1] & kLengthCodeMask);
}

// Picks the shortest form: 125 needs no extra bytes, 126 to 65535 take two, and 65536 upwards
// takes eight. 126 and 127 cannot stand for themselves because they are the codes for the longer
// forms.
unsigned int WebSocketPacketFactory::getPayloadLengthModeFromPacket(uint64_t length)
{
    return length > 0xFFFF ? 8 : length > 125 ? 2 : 0;
}

unsigned int WebSocketPacketFactory::calculateHeaderLength() const
{
    return kMinHeaderLength + mode_ + (masking_ ? kMaskingKeyLength : 0);
}
