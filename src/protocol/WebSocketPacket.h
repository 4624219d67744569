#pragma once

#include <cstdint>

// Frame opcodes of RFC 6455.
enum WebSocketOpcode : uint8_t {
    WebSocketOpcodeContinuation = 0,
    WebSocketOpcodeText = 1,
    WebSocketOpcodeBinary = 2,
    WebSocketOpcodeClose = 8,
    WebSocketOpcodePing = 9,
    WebSocketOpcodePong = 10,
};

// One frame in decoded form: the payload is kept unmasked. Copies duplicate
// the payload.
class WebSocketPacket
{
public:
    WebSocketPacket() = default;
    ~WebSocketPacket();
    WebSocketPacket(const WebSocketPacket& other);
    WebSocketPacket& operator=(const WebSocketPacket& other);

    void setFin(bool fin) { fin_ = fin; }
    bool getFin() const { return fin_; }
    void setOpcode(WebSocketOpcode opcode) { opcode_ = opcode; }
    WebSocketOpcode getOpcode() const { return opcode_; }
    bool isControlFrame() const { return (opcode_ & 0x08) != 0; }

    // The key's bytes in wire order, first byte in the least significant.
    void enableMasking(uint32_t key);
    void disableMasking();
    bool isMaskingEnabled() const { return masking_; }
    uint32_t getMaskingKey() const { return maskingKey_; }

    // Replaces the payload with a copy of the data.
    void setPayload(const uint8_t* data, uint64_t length);
    const uint8_t* getPayload() const { return payload_; }
    uint64_t getPayloadLength() const { return payloadLength_; }

private:
    bool fin_ = false;
    WebSocketOpcode opcode_ = WebSocketOpcodeContinuation;
    bool masking_ = false;
    uint32_t maskingKey_ = 0;
    uint8_t* payload_ = nullptr;
    uint64_t payloadLength_ = 0;
};
