#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bxr {

// One record of a Linux input event device in the layout of the 32-bit
// target: 16 bytes, little-endian (seconds, microseconds, type, code,
// value). It is read and written field by field, never through the host's
// struct input_event, which has 24 bytes on a 64-bit host.
struct InputEventRecord
{
    static constexpr size_t kSize = 16;
    static constexpr uint16_t kTypeSyn = 0;
    static constexpr uint16_t kTypeKey = 1;
    static constexpr uint16_t kTypeRel = 2;
    static constexpr uint16_t kTypeLed = 17;

    int32_t seconds = 0;
    int32_t microseconds = 0;
    uint16_t type = 0;
    uint16_t code = 0;
    int32_t value = 0;

    // A record without a time stamp.
    static InputEventRecord of(uint16_t type, uint16_t code, int32_t value);
    // bytes holds kSize bytes.
    static InputEventRecord decode(const uint8_t* bytes);
    void encode(uint8_t* bytes) const;
    // "key 706 1", "led 33 1", "rel 0 -1", "syn", or "type 4 code 1 value 2".
    std::string describe() const;
};

}  // namespace bxr
