/*
 * Gives each packet its own heap copy of its payload: construction from another packet and
 * assignment both go through setPayload, which replaces the buffer, and the destructor frees it.
 */
#include "protocol/WebSocketPacket.h"

#include <cstring>

WebSocketPacket::~WebSocketPacket()
{
    delete[] payload_;
}

WebSocketPacket::WebSocketPacket(const WebSocketPacket& other)
    : fin_(other.fin_),
      opcode_(other.opcode_),
      masking_(other.masking_),
      maskingKey_(other.maskingKey_)
{
    setPayload(other.payload_, other.payloadLength_);
}

WebSocketPacket& WebSocketPacket::operator=(const WebSocketPacket& other)
{
    // setPayload frees the old buffer before it reads the source, so without this test a
    // self-assignment would copy from freed memory.
    if (this != &other) {
        fin_ = other.fin_;
        opcode_ = other.opcode_;
        masking_ = other.masking_;
        maskingKey_ = other.maskingKey_;
        setPayload(other.payload_, other.payloadLength_);
    }
    return *this;
}

void WebSocketPacket::enableMasking(uint32_t key)
{
    masking_ = true;
    maskingKey_ = key;
}

void WebSocketPacket::disableMasking()
{
    masking_ = false;
    maskingKey_ = 0;
}

void WebSocketPacket::setPayload(const uint8_t* data, uint64_t length)
{
    delete[] payload_;
    payload_ = nullptr;
    payloadLength_ = 0;
    if (data == nullptr || length == 0) {
        return;
    }
    // The packet is already in its empty state here, so an allocation that throws leaves no
    // dangling pointer.
    payload_ = new uint8_t[length];
    std::memcpy(payload_, data, length);
    payloadLength_ = length;
}
