#pragma once

#include "protocol/WebSocketPacket.h"

#include <cstdint>

// Reads one frame from raw bytes or writes one into a buffer, in the layout
// of RFC 6455: FIN and opcode, MASK and a length code (0-125 itself, 126 a
// 16-bit length follows, 127 a 64-bit one), the masking key when MASK is
// set, then the payload (byte i XORed with key byte i mod 4 when masked).
class WebSocketPacketFactory
{
public:
    static constexpr unsigned int kMinHeaderLength = 2;
    static constexpr unsigned int kMaxHeaderLength = 14;

    WebSocketPacketFactory() = default;

    // The frame's total length, or -1 when `raw` does not hold a whole
    // frame yet.
    [[nodiscard]] int createFromRawData(const uint8_t* raw, unsigned int length,
                                        WebSocketPacket* packet);
    // The frame's total length, or -1 when it does not fit into `capacity`.
    [[nodiscard]] int createFromPacket(const WebSocketPacket* packet, uint8_t* out,
                                       unsigned int capacity);

    // Total length (header and payload) the frame at `raw` announces, once
    // enough of its header is there to tell; 0 before that. Lets a reader
    // see at once that a frame can never fit its buffer.
    static uint64_t getAnnouncedFrameLength(const uint8_t* raw, unsigned int length);

    // Fields of the frame being read.
    bool getFin() const;
    WebSocketOpcode getOpcode() const;
    bool getMaskingEnabled() const;
    uint32_t getMaskingKey() const;
    uint64_t getPayloadLength() const;
    // Copies and unmasks len payload bytes.
    void getPayload(uint8_t* destination, uint64_t len) const;

    // Fields of the frame being written.
    void setFin(bool fin);
    void setOpcode(WebSocketOpcode opcode);
    void setMaskingEnabled(bool enabled);
    void setMaskingKey(uint32_t key);
    void setPayloadLength(uint64_t length);
    // Copies len payload bytes, masked when masking is enabled.
    void setPayload(const uint8_t* source, uint64_t len);

    // Number of extended length bytes: 0, 2 or 8.
    unsigned int getPayloadLengthModeFromRaw() const;
    static unsigned int getPayloadLengthModeFromPacket(uint64_t length);
    unsigned int calculateHeaderLength() const;

private:
    const uint8_t* raw_ = nullptr;
    uint8_t* out_ = nullptr;
    unsigned int mode_ = 0;
    bool masking_ = false;
    uint32_t maskingKey_ = 0;
};
