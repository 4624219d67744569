#pragma once

// Frames as a WebSocket peer writes and reads them, built and taken apart
// here by hand (RFC 6455), so that the transport is checked against bytes
// it did not make itself.

#include <cstdint>
#include <string>
#include <vector>

namespace websocket_test {

// The transport takes 32-bit lengths; every buffer of these tests is far
// smaller.
template <typename Container>
unsigned int sizeOf(const Container& bytes)
{
    return static_cast<unsigned int>(bytes.size());
}

// What the sample request of RFC 6455 section 1.3 is answered with.
constexpr const char* kSampleKey = "dGhlIHNhbXBsZSBub25jZQ==";
constexpr const char* kSampleResponse =
    "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";

// `headers`: further header lines, each ended by CR LF.
inline std::string openingRequest(const std::string& version = "13",
                                  const std::string& key = kSampleKey,
                                  const std::string& headers = "")
{
    std::string request =
        "GET /chat HTTP/1.1\r\nHost: server.example.com\r\n"
        "Upgrade: websocket\r\nConnection: Upgrade\r\n" +
        headers;
    if (!key.empty()) {
        request += "Sec-WebSocket-Key: " + key + "\r\n";
    }
    request += "Sec-WebSocket-Version: " + version + "\r\n\r\n";
    return request;
}

// A client's frame: masked with a fixed key unless told otherwise.
inline std::string clientFrame(uint8_t opcode, const std::string& payload, bool masked = true,
                               bool fin = true)
{
    const uint8_t key[4] = {0x37, 0xfa, 0x21, 0x3d};
    std::string frame;
    frame += static_cast<char>((fin ? 0x80 : 0x00) | opcode);
    const uint64_t length = payload.size();
    const char mask = masked ? static_cast<char>(0x80) : 0;
    if (length < 126) {
        frame += static_cast<char>(static_cast<uint64_t>(mask) | length);
    } else if (length <= 0xFFFF) {
        frame += static_cast<char>(mask | 126);
        frame += static_cast<char>(length >> 8);
        frame += static_cast<char>(length & 0xFF);
    } else {
        frame += static_cast<char>(mask | 127);
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame += static_cast<char>((length >> shift) & 0xFF);
        }
    }
    if (masked) {
        frame.append(reinterpret_cast<const char*>(key), 4);
    }
    for (size_t i = 0; i < payload.size(); ++i) {
        frame += masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i];
    }
    return frame;
}

struct Frame
{
    bool fin = false;
    uint8_t opcode = 0;
    bool masked = false;
    uint8_t lengthCode = 0;
    std::string payload;
};

// Takes the complete frames off the front of the bytes; what is left is
// an incomplete frame.
inline std::vector<Frame> takeFrames(std::string& bytes)
{
    std::vector<Frame> frames;
    for (;;) {
        if (bytes.size() < 2) {
            return frames;
        }
        Frame frame;
        const uint8_t first = static_cast<uint8_t>(bytes[0]);
        const uint8_t second = static_cast<uint8_t>(bytes[1]);
        frame.fin = (first & 0x80) != 0;
        frame.opcode = first & 0x0F;
        frame.masked = (second & 0x80) != 0;
        frame.lengthCode = second & 0x7F;
        size_t header = 2;
        uint64_t length = frame.lengthCode;
        const size_t extended = length == 126 ? 2 : length == 127 ? 8 : 0;
        if (bytes.size() < header + extended) {
            return frames;
        }
        if (extended > 0) {
            length = 0;
            for (size_t i = 0; i < extended; ++i) {
                length = (length << 8) | static_cast<uint8_t>(bytes[header + i]);
            }
        }
        header += extended + (frame.masked ? 4 : 0);
        if (bytes.size() < header + length) {
            return frames;
        }
        frame.payload = bytes.substr(header, length);
        if (frame.masked) {
            for (size_t i = 0; i < length; ++i) {
                frame.payload[i] ^= bytes[header - 4 + i % 4];
            }
        }
        bytes.erase(0, header + length);
        frames.push_back(frame);
    }
}

}  // namespace websocket_test
