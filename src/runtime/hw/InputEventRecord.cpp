/*
 * Converts input event records between their 16-byte form and the struct, and renders them as
 * text. decode() and encode() share the offsets 0, 4, 8, 10 and 12, so a change to one must be
 * matched in the other. Values are built by shifting single bytes, so neither the host's byte
 * order nor the alignment of the buffer matters.
 */
#include "runtime/hw/InputEventRecord.h"

namespace bxr {

namespace {
// Each byte is widened before its shift; otherwise it would be promoted to a signed int, where a
// top byte of 0x80 or more does not fit after a shift by 24.
uint32_t readLittle32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The bytes C2 02 give 0x02C2, which is 706.
uint16_t readLittle16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

void writeLittle32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void writeLittle16(uint8_t* bytes, uint16_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}
}  // namespace

InputEventRecord InputEventRecord::of(uint16_t type, uint16_t code, int32_t value)
{
    InputEventRecord record;
    record.type = type;
    record.code = code;
    record.value = value;
    return record;
}

InputEventRecord InputEventRecord::decode(const uint8_t* bytes)
{
    InputEventRecord record;
    record.seconds = static_cast<int32_t>(readLittle32(bytes));
    record.microseconds = static_cast<int32_t>(readLittle32(bytes + 4));
    record.type = readLittle16(bytes + 8);
    record.code = readLittle16(bytes + 10);
    // The cast brings the sign back: FF FF FF FF becomes -1.
    record.value = static_cast<int32_t>(readLittle32(bytes + 12));
    return record;
}

void InputEventRecord::encode(uint8_t* bytes) const
{
    writeLittle32(bytes, static_cast<uint32_t>(seconds));
    writeLittle32(bytes + 4, static_cast<uint32_t>(microseconds));
    writeLittle16(bytes + 8, type);
    writeLittle16(bytes + 10, code);
    writeLittle32(bytes + 12, static_cast<uint32_t>(value));
}

std::string InputEventRecord::describe() const
{
    const std::string codeAndValue = std::to_string(code) + " " + std::to_string(value);
    switch (type) {
        // Code and value are left out here, so syn records that differ only in those print alike.
        case kTypeSyn:
            return "syn";
        case kTypeKey:
            return "key " + codeAndValue;
        case kTypeRel:
            return "rel " + codeAndValue;
        case kTypeLed:
            return "led " + codeAndValue;
        default:
            return "type " + std::to_string(type) + " code " + std::to_string(code) + " value " +
                   std::to_string(value);
    }
}

}  // namespace bxr
