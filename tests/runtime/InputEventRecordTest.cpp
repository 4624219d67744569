// The 16-byte input event record of the target, field by field.
#include "runtime/hw/InputEventRecord.h"

#include <gtest/gtest.h>

#include <vector>

using bxr::InputEventRecord;

TEST(InputEventRecordTest, FieldsAreLittleEndianAtTheirOffsets)
{
    // In little-endian order 20 4E 00 00 is 0x4E20 = 20000, C2 02 is 0x02C2 = 706, and four FF
    // bytes are the signed value -1.
    const std::vector<uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0x20, 0x4E, 0x00, 0x00,
                                        0x01, 0x00, 0xC2, 0x02, 0xFF, 0xFF, 0xFF, 0xFF};
    const InputEventRecord record = InputEventRecord::decode(bytes.data());
    EXPECT_EQ(record.seconds, 0x04030201);
    EXPECT_EQ(record.microseconds, 20000);
    EXPECT_EQ(record.type, InputEventRecord::kTypeKey);
    EXPECT_EQ(record.code, 706);
    EXPECT_EQ(record.value, -1);
    // encode gets a bare pointer without a length, so the caller must provide kSize bytes.
    std::vector<uint8_t> encoded(InputEventRecord::kSize);
    record.encode(encoded.data());
    EXPECT_EQ(encoded, bytes);
}

TEST(InputEventRecordTest, RecordsDescribeThemselvesForTheLog)
{
    struct Case
    {
        uint16_t type;
        uint16_t code;
        int32_t value;
        const char* text;
    };
    // Types 1, 17 and 2 print a short name with code and value, type 0 prints "syn" alone, and
    // type 4 shows the fallback with raw numbers.
    const Case cases[] = {
        {1, 706, 1, "key 706 1"},
        {17, 33, 1, "led 33 1"},
        {2, 0, -1, "rel 0 -1"},
        {0, 0, 0, "syn"},
        {4, 1, 2, "type 4 code 1 value 2"},
    };
    for (const Case& c : cases) {
        // The times are left unset because the text does not include them.
        InputEventRecord record;
        record.type = c.type;
        record.code = c.code;
        record.value = c.value;
        EXPECT_EQ(record.describe(), c.text);
    }
}
