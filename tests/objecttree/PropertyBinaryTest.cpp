/*
 * Checks how a binary property turns bytes into two hex digits each and back, and what happens to
 * text and buffers that do not fit. The tests work on a lone property, except for one that sends a
 * value through a Bx3Node and compares the stored bytes, the request buffer and the property list.
 * Expected text for long data comes from hexOf, which uses the property's own dataToHex; short
 * literals such as "0AFF" check the digits independently. A refused value must leave the stored
 * bytes as they were.
 */
#include "TreeTexts.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyBinary.h"
#include "objecttree/PropertyDescriptorList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tree_test::textOf;

// Learns the size by passing a null buffer, then fetches the bytes. The second query starts from
// 100000 to show that the incoming length does not matter there: were it kept, the vector would be
// that long and a comparison with the expected bytes would fail.
std::vector<unsigned char> bytesOf(PropertyBinary& binary)
{
    unsigned int length = 0;
    EXPECT_EQ(binary.getValue(nullptr, &length), BX3_OK);
    length = 100000;
    EXPECT_EQ(binary.getValue(nullptr, &length), BX3_OK);
    std::vector<unsigned char> data(length);
    EXPECT_EQ(binary.getValue(data.data(), &length), BX3_OK);
    return data;
}

std::string hexOf(const std::vector<unsigned char>& data)
{
    std::string text;
    // Two digits and a terminator, so that the pair can be appended as a C string.
    char pair[3] = {};
    for (unsigned char byte : data) {
        PropertyBinary::dataToHex(byte, pair);
        text += pair;
    }
    return text;
}

}  // namespace

TEST(PropertyBinary, ReadsTwoDigitsPerByte)
{
    PropertyBinary binary("Data");
    EXPECT_EQ("", textOf(binary));
    const unsigned char data[] = {0x0A, 0xFF};
    EXPECT_EQ(BX3_OK, binary.setValue(data, 2));
    EXPECT_EQ("0AFF", textOf(binary));
}

TEST(PropertyBinary, SetTextEndsAtTheTerminatorOrTheLength)
{
    struct Case
    {
        const char* text;
        unsigned int length;
        Bx3ErrorCodes_t result;
        const char* stored;
    };
    // Whichever comes first ends the text: "0aff" with length 2 stores one byte, 0A. An odd digit
    // count is refused as a whole, while an empty text is a valid value of no bytes.
    const Case cases[] = {
        {"0aff", 4, BX3_OK, "0AFF"},
        {"0aff", 4096, BX3_OK, "0AFF"},  // a protocol SET passes its buffer size
        {"0aff", 2, BX3_OK, "0A"},
        {"0AF", 3, BX3_INVALID_VALUE, "11"},
        {"G0", 2, BX3_INVALID_VALUE, "11"},
        {"0G", 2, BX3_INVALID_VALUE, "11"},
        {"-1", 2, BX3_INVALID_VALUE, "11"},
        {"", 4096, BX3_OK, ""},
    };
    for (const Case& c : cases) {
        PropertyBinary binary("Data");
        // The old value reads "11", so the expected text tells a refusal that kept it from one
        // that stored the digits before the bad one.
        const unsigned char initial[] = {0x11};
        EXPECT_EQ(BX3_OK, binary.setValue(initial, 1));
        EXPECT_EQ(c.result, binary.readValueFromString(c.text, c.length)) << c.text;
        EXPECT_EQ(c.stored, textOf(binary)) << c.text;
    }
}

TEST(PropertyBinary, PairConversion)
{
    struct Case
    {
        const char* pair;
        int result;
        unsigned char byte;
    };
    // Zero is the special case: " F" converts to 0x0F and "+1" to 0x01, but " 0" is refused
    // although "00" converts.
    const Case cases[] = {
        {"00", 0, 0x00}, {"7f", 0, 0x7F}, {"Ff", 0, 0xFF}, {"0 ", -1, 0},
        {" 0", -1, 0},   {" F", 0, 0x0F}, {"xx", -1, 0},   {"+1", 0, 0x01},
    };
    for (const Case& c : cases) {
        unsigned char byte = 0;
        EXPECT_EQ(c.result, PropertyBinary::hexToData(c.pair, &byte)) << c.pair;
        if (c.result == 0) {
            EXPECT_EQ(c.byte, byte) << c.pair;
        }
    }
}

TEST(PropertyBinary, EqualBytesDoNotAnnounce)
{
    PropertyBinary binary("Data");
    const unsigned char data[] = {1, 2, 3};
    EXPECT_EQ(BX3_OK, binary.setValue(data, 3));
    EXPECT_TRUE(binary.hasChanged());
    EXPECT_EQ(BX3_OK, binary.setValue(data, 3));
    // hasChanged answers for the latest setValue; nothing resets it between the calls.
    EXPECT_FALSE(binary.hasChanged());
    // The first two bytes are the same as before, so the shorter length alone makes this a change.
    EXPECT_EQ(BX3_OK, binary.setValue(data, 2));
    EXPECT_TRUE(binary.hasChanged());
    EXPECT_EQ(BX3_INVALID_VALUE, binary.setValue(nullptr, 2));
}

TEST(PropertyBinary, GetValueFitsTheCallersBuffer)
{
    PropertyBinary binary("Data");
    const unsigned char data[] = {1, 2, 3};
    EXPECT_EQ(BX3_OK, binary.setValue(data, 3));
    // Three stored bytes meet room for two: the copy is cut, the call still answers OK, and length
    // reports the two bytes copied.
    unsigned char two[2] = {};
    unsigned int length = sizeof(two);
    EXPECT_EQ(BX3_OK, binary.getValue(two, &length));
    EXPECT_EQ(2u, length);
    EXPECT_EQ(2, two[1]);
}

TEST(PropertyBinary, ATooSmallWriteBufferIsRefusedNotOverrun)
{
    PropertyBinary binary("Data");
    const unsigned char data[] = {0xAB, 0xCD};
    EXPECT_EQ(BX3_OK, binary.setValue(data, 2));
    // Two bytes need four digits and a terminator, so text is one character short. No padding lies
    // between char arrays, so an overrun would hit the G of guard.
    struct
    {
        char text[4];
        char guard[6];
    } buffer = {"xyz", "GUARD"};
    EXPECT_EQ(BX3_INTERNAL_ERROR, binary.writeValueToString(buffer.text, sizeof(buffer.text)));
    EXPECT_STREQ("GUARD", buffer.guard);
    EXPECT_EQ(BX3_INTERNAL_ERROR, binary.writeValueToString(buffer.text, 1));
    char exact[5];
    EXPECT_EQ(BX3_OK, binary.writeValueToString(exact, sizeof(exact)));
    EXPECT_STREQ("ABCD", exact);
}

// EDID data of 128, 256 and 384 bytes, and the longest a SET can carry, go
// through the tree whole in both directions.
TEST(PropertyBinary, FullLengthThroughTheTree)
{
    for (unsigned int size : {128u, 256u, 384u, 1024u, 2047u, 2048u}) {
        Bx3Node node("EDID");
        PropertyBinary binary("Data");
        node.addProperty(&binary);

        std::vector<unsigned char> data(size);
        for (unsigned int i = 0; i < size; ++i) {
            // The factor 7 is odd, so the pattern repeats only after 256 bytes and a lost or
            // shifted byte shows up.
            data[i] = static_cast<unsigned char>(i * 7 + 1);
        }
        std::string hex = hexOf(data);
        // The SET buffer holds the text, its terminator and zeros behind it.
        std::vector<char> request(hex.begin(), hex.end());
        // For 128 bytes this makes 256 + 1 + 64 = 321 characters. The given length covers the
        // zeros too, so the value has to end at the terminator.
        request.resize(hex.size() + 1 + 64, '\0');
        EXPECT_EQ(BX3_OK, node.setPropertyValue("Data", request.data(),
                                                static_cast<unsigned int>(request.size())))
            << size;
        EXPECT_EQ(data, bytesOf(binary)) << size;
        EXPECT_EQ(hex, std::string(request.data())) << size;  // the echo

        PropertyDescriptorList list;
        EXPECT_EQ(BX3_OK, node.getPropertyList(&list));
        EXPECT_EQ(BX3_OK, list.getErrorCode()) << size;
        EXPECT_EQ(hex, list.getPropertyDescriptorByIndex(0)->value) << size;
        // binary is destroyed before node, so it has to leave the node while both still exist.
        node.removeProperty(&binary);
    }
}

TEST(PropertyBinary, MoreThanASetMayCarryIsRefused)
{
    PropertyBinary binary("Data");
    // One byte more than a SET may carry, at two digits per byte; the length passed below also
    // counts the terminator.
    std::string hex(2 * (PropertyBinary::kMaxSetLength + 1), 'A');
    EXPECT_EQ(BX3_INTERNAL_ERROR,
              binary.readValueFromString(hex.c_str(), static_cast<unsigned int>(hex.size() + 1)));
    EXPECT_EQ("", textOf(binary));

    // Set from inside the daemon, a longer value still reads back whole.
    std::vector<unsigned char> data(5000, 0x3C);
    EXPECT_EQ(BX3_OK, binary.setValue(data.data(), static_cast<unsigned int>(data.size())));
    EXPECT_EQ(hexOf(data), textOf(binary));
}
