/*
 * Checks how a device id is made from text, when it counts as valid, how ids compare, and what a
 * default id holds.
 */
#include "avoverip/DeviceId.h"

#include <gtest/gtest.h>

namespace {

using bxr::blueriver::DeviceId;

TEST(DeviceId, AnySpellingOfAMacAddressGivesTwelveLowerCaseDigits)
{
    struct Case
    {
        const char* text;
        const char* id;
        bool valid;
    };
    // Separators and braces are dropped and letters lowered, but the length is never corrected: 11
    // or 13 digits are kept and only isValid() turns them down. Twelve zeros have the right form
    // and are still not valid.
    const Case cases[] = {
        {"0A-1B-2C-3D-4E-5F", "0a1b2c3d4e5f", true}, {"0A1B.2C3D.4E5F", "0a1b2c3d4e5f", true},
        {"0a:1b:2c:3d:4e:5f", "0a1b2c3d4e5f", true}, {"AA:BB:CC:DD:EE:FF", "aabbccddeeff", true},
        {"{0a1b-2c3d-4e5f}", "0a1b2c3d4e5f", true},  {"", "", false},
        {"000000000000", "000000000000", false},     {"00:00:00:00:00:00", "000000000000", false},
        {"0a1b2c3d4e5", "0a1b2c3d4e5", false},       {"0a1b2c3d4e5f0", "0a1b2c3d4e5f0", false},
    };
    for (const Case& item : cases) {
        const DeviceId id{std::string(item.text)};
        EXPECT_EQ(id.toString(), item.id) << item.text;
        EXPECT_EQ(id.isValid(), item.valid) << item.text;
    }
    EXPECT_EQ(DeviceId("0A1B.2C3D.4E5F"), DeviceId("0a:1b:2c:3d:4e:5f"));
    EXPECT_NE(DeviceId("0a1b2c3d4e5f"), DeviceId("0a1b2c3d4e50"));
}

TEST(DeviceId, TheNotPresentIdIsTheDefault)
{
    EXPECT_EQ(DeviceId().toString(), "000000000000");
    // Both ways to get the id without a device must compare equal.
    EXPECT_EQ(DeviceId::createNotPresentId(), DeviceId());
    EXPECT_FALSE(DeviceId().isValid());
}

}  // namespace
