#pragma once

// UID2 records laid out byte by byte in a test storage, independently of
// the codec under test.
#include "support/RecordingStorage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace uid2_test {

constexpr uint32_t kEepromSize = 65536;
constexpr uint32_t kOptionArea = 56;

// The head of a shipped controller: magic "UID", version 2.0, part number
// 12345678, hardware V12_AAAA, serial A1B2C3, MAC 00:1A:2B:3C:4D:5E, and the
// option count given.
inline void writeHead(RecordingStorage& storage, uint8_t optionCount = 0)
{
    std::vector<uint8_t> head(kOptionArea, 0);
    head[0] = 'U';
    head[1] = 'I';
    head[2] = 'D';
    head[3] = 0x20;
    const uint64_t partNumber = 12345678;
    for (unsigned int i = 0; i < 8; ++i) {
        head[8 + i] = static_cast<uint8_t>(partNumber >> (8 * i));
    }
    head[20] = 2;  // minor
    head[21] = 1;  // major
    const std::string serial = "A1B2C3";
    std::copy(serial.begin(), serial.end(), head.begin() + 24);
    const uint8_t mac[] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::copy(mac, mac + 6, head.begin() + 40);
    head[48] = optionCount;
    storage.put(0, head);
}

// An option header and its data at a record offset; the offset behind it.
inline uint32_t writeOption(RecordingStorage& storage, uint32_t offset, uint8_t id,
                            uint8_t shortData, const std::vector<uint8_t>& data, int length = -1)
{
    const auto stated = static_cast<uint16_t>(length < 0 ? data.size() : unsigned(length));
    storage.put(offset, std::vector<uint8_t>{id, shortData, static_cast<uint8_t>(stated & 0xFF),
                                             static_cast<uint8_t>(stated >> 8)});
    storage.put(offset + 4, data);
    return offset + 4 + static_cast<uint32_t>(data.size());
}

// Bytes first, first + 1, ...
inline std::vector<uint8_t> counting(unsigned int count, uint8_t first = 0)
{
    std::vector<uint8_t> bytes(count);
    for (unsigned int i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(first + i);
    }
    return bytes;
}

}  // namespace uid2_test
