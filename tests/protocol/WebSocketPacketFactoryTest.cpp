/*
 * Checks the conversion between raw frame bytes and packets in both directions. Reading is tested
 * first against fixed byte sequences, so that it does not lean on the writer, and then on prefixes
 * and an extreme length. Writing goes through the sizes at which the length field changes its
 * form, and each frame is read back by a second factory. The last test covers who owns the payload
 * when a packet is copied.
 */
#include "protocol/WebSocketPacketFactory.h"

#include "WebSocketTestFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using websocket_test::sizeOf;

// Takes int so that values above 0x7f and character literals can stand in one list without casts.
std::vector<uint8_t> bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values) {
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

// Built from pointer and length, since a payload may hold zero bytes and has no closing NUL.
std::string payloadText(const WebSocketPacket& packet)
{
    return std::string(reinterpret_cast<const char*>(packet.getPayload()),
                       packet.getPayloadLength());
}

// A successful read returns the size of the frame and hands out the payload unmasked: in the
// second case 0x7f ^ 0x37 gives 0x48, the letter H.
TEST(WebSocketPacketFactory, ReadsTheFramesOfTheStandard)
{
    // RFC 6455 section 5.7: unmasked and masked "Hello", a ping.
    struct Case
    {
        std::vector<uint8_t> raw;
        bool fin;
        WebSocketOpcode opcode;
        bool masked;
        std::string payload;
    } cases[] = {
        {bytes({0x81, 0x05, 'H', 'e', 'l', 'l', 'o'}), true, WebSocketOpcodeText, false, "Hello"},
        {bytes({0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}), true,
         WebSocketOpcodeText, true, "Hello"},
        {bytes({0x01, 0x03, 'H', 'e', 'l'}), false, WebSocketOpcodeText, false, "Hel"},
        {bytes({0x89, 0x05, 'H', 'e', 'l', 'l', 'o'}), true, WebSocketOpcodePing, false, "Hello"},
        {bytes({0x88, 0x00}), true, WebSocketOpcodeClose, false, ""},
    };
    for (const Case& c : cases) {
        WebSocketPacketFactory factory;
        WebSocketPacket packet;
        ASSERT_EQ(factory.createFromRawData(c.raw.data(), sizeOf(c.raw), &packet),
                  static_cast<int>(c.raw.size()));
        EXPECT_EQ(packet.getFin(), c.fin);
        EXPECT_EQ(packet.getOpcode(), c.opcode);
        EXPECT_EQ(packet.isMaskingEnabled(), c.masked);
        EXPECT_EQ(payloadText(packet), c.payload);
    }
}

TEST(WebSocketPacketFactory, IncompleteFramesAreNotRead)
{
    const std::vector<uint8_t> masked =
        bytes({0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58});
    WebSocketPacketFactory factory;
    WebSocketPacket packet;
    // Tries each cut of the 11-byte frame from 0 to 10 bytes, so the data may end within the
    // header, the key or the payload.
    for (unsigned int length = 0; length < masked.size(); ++length) {
        EXPECT_EQ(factory.createFromRawData(masked.data(), length, &packet), -1) << length;
    }
    // A 64-bit length near its maximum must not wrap into "complete".
    const std::vector<uint8_t> huge =
        bytes({0x82, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xf8, 1, 2, 3});
    // The announced length is 2^64 - 8. Added to the 10 header bytes in 64 bits it would wrap to
    // 2, and the 13 bytes at hand would seem enough.
    EXPECT_EQ(factory.createFromRawData(huge.data(), sizeOf(huge), &packet), -1);
    // The sum is held at the maximum instead of wrapping, so a caller that compares it with a
    // limit sees it as too large.
    EXPECT_EQ(WebSocketPacketFactory::getAnnouncedFrameLength(huge.data(), sizeOf(huge)),
              UINT64_MAX);
    // 0 means that the length field has not arrived whole: this header needs 10 bytes and 5 are
    // given.
    EXPECT_EQ(WebSocketPacketFactory::getAnnouncedFrameLength(huge.data(), 5), 0u);
    // Two bytes suffice for a short frame: 2 of header, 4 of key and 5 of payload make 11, though
    // none of the latter are there yet.
    EXPECT_EQ(WebSocketPacketFactory::getAnnouncedFrameLength(masked.data(), 2), 11u);
}

// The lengths sit on both sides of the limits 125 and 65535. The header is 2 bytes, plus 2 for
// code 126 or 8 for code 127, plus 4 with a mask: 70000 masked gives 2 + 8 + 4 = 14.
TEST(WebSocketPacketFactory, WritesAndReadsBackEveryLengthForm)
{
    struct Case
    {
        uint64_t length;
        bool masked;
        unsigned int headerLength;
        uint8_t lengthCode;
    } cases[] = {
        {0, false, 2, 0},       {125, false, 2, 125},   {126, false, 4, 126},
        {300, true, 8, 126},    {65535, false, 4, 126}, {65536, false, 10, 127},
        {70000, true, 14, 127},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> payload(c.length);
        for (uint64_t i = 0; i < c.length; ++i) {
            // The values repeat only after 256 bytes, so a shifted or wrongly unmasked payload
            // does not pass by chance.
            payload[i] = static_cast<uint8_t>(i * 7);
        }
        WebSocketPacket packet;
        packet.setFin(true);
        packet.setOpcode(WebSocketOpcodeBinary);
        packet.setPayload(payload.data(), c.length);
        if (c.masked) {
            packet.enableMasking(0x3d21fa37);
        }
        std::vector<uint8_t> frame(c.headerLength + c.length);
        WebSocketPacketFactory writer;
        // One byte too few is refused with -1; the exact size is enough.
        EXPECT_EQ(writer.createFromPacket(&packet, frame.data(), sizeOf(frame) - 1), -1);
        ASSERT_EQ(writer.createFromPacket(&packet, frame.data(), sizeOf(frame)),
                  static_cast<int>(frame.size()))
            << c.length;
        EXPECT_EQ(frame[0], 0x82);
        EXPECT_EQ(frame[1] & 0x7f, c.lengthCode);
        EXPECT_EQ((frame[1] & 0x80) != 0, c.masked);
        if (c.masked) {
            // Wire order of the key: least significant byte first.
            EXPECT_EQ(frame[c.headerLength - 4], 0x37);
            EXPECT_EQ(frame[c.headerLength - 1], 0x3d);
        }

        WebSocketPacketFactory reader;
        WebSocketPacket back;
        ASSERT_EQ(reader.createFromRawData(frame.data(), sizeOf(frame), &back),
                  static_cast<int>(frame.size()));
        EXPECT_EQ(back.getPayloadLength(), c.length);
        // An empty payload is settled by the first half, so its pointer is not read.
        EXPECT_TRUE(c.length == 0 || std::equal(payload.begin(), payload.end(), back.getPayload()));
    }
}

// The source is emptied after the copy is made. The copy still reads abc from an address of its
// own and keeps its masking, so the two share no state.
TEST(WebSocketPacket, CopiesOwnTheirPayload)
{
    const uint8_t data[] = {'a', 'b', 'c'};
    WebSocketPacket packet;
    packet.setPayload(data, 3);
    packet.enableMasking(7);
    WebSocketPacket copy(packet);
    packet.setPayload(nullptr, 0);
    packet.disableMasking();
    EXPECT_EQ(payloadText(copy), "abc");
    EXPECT_NE(copy.getPayload(), data);
    EXPECT_TRUE(copy.isMaskingEnabled());
    // Switching masking off also clears the key, here from 7 to 0.
    EXPECT_EQ(packet.getMaskingKey(), 0u);
    EXPECT_EQ(packet.getPayload(), nullptr);
    WebSocketPacket assigned;
    // Assignment has to carry the payload over just as the copy constructor does.
    assigned = copy;
    EXPECT_EQ(payloadText(assigned), "abc");
}

}  // namespace
