/*
 * Checks the layer that lets WebSocket clients and plain line clients share one port. Detection
 * looks at the first bytes of a connection and decides between waiting, plain, refused and
 * WebSocket, keeping key, version and origin from the headers for the answer. After the opening,
 * decode turns masked client frames into command text and encode wraps replies in frames. Requests
 * and frames are built in memory, so no socket is involved; the frames come from the project's own
 * packet writer.
 */
#include "protocol/WebSocketOverlay.h"

#include "protocol/WebSocketPacket.h"

#include "WebSocketTestFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using websocket_test::kSampleKey;
using websocket_test::sizeOf;

// The headers must each end with CR LF. The blank line that completes the request is added here,
// so detection has no reason to wait.
std::string openingRequestWith(const std::string& headers)
{
    return "GET /chat HTTP/1.1\r\nHost: server.example.com\r\nUpgrade: websocket\r\n"
           "Connection: Upgrade\r\n" +
           headers + "\r\n";
}

// Copies the text into a writable buffer with a closing NUL. The length passed on leaves the NUL
// out.
int detect(WebSocketOverlay& overlay, std::string text)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    return overlay.detectWebSocket(buffer.data(), sizeOf(text));
}

// Waiting is right only as long as the bytes could still grow into an HTTP request. Deciding plain
// too late would hold up a BX3 command, and deciding it too early would run the headers or body of
// a request as commands.
TEST(WebSocketOverlay, TellsHttpRequestsFromPlainLines)
{
    // The enumerators are copied into int constants, so that the table and the result of detect
    // compare as plain numbers.
    constexpr int kWait = WebSocketOverlay::DetectWait;
    constexpr int kWebSocket = WebSocketOverlay::DetectWebSocket;
    constexpr int kPlain = WebSocketOverlay::DetectPlain;
    constexpr int kRefused = WebSocketOverlay::DetectRefused;
    const std::string key = "Sec-WebSocket-Key: " + std::string(kSampleKey) + "\r\n";
    struct Case
    {
        std::string text;
        int expected;
        bool requestLine;  // an HTTP request line came whole
    } cases[] = {
        {"", kWait, false},
        {"GE", kWait, false},
        {"GET ", kWait, false},
        {"GET /MANAGEMENT/NETWORK/PROTOCOL.*\r\n", kPlain, false},
        {"GET /SYS\n", kPlain, false},
        {"GETALL /SYS\r\n", kPlain, false},
        {"SET /A.b=1\r\n", kPlain, false},
        {"1234#GET /A\r\n", kPlain, false},
        // Lines that can no longer become a request line are plain at once:
        // a value with a blank, a debug command, a byte no browser sends raw.
        {"SET /A.b=x y", kPlain, false},
        {"{!RD(0,0,0,16)}", kPlain, false},
        {"SET /A.b=\xC3\xA9", kPlain, false},
        {"\r\nGET / HTTP/1.1\r\n\r\n", kPlain, false},
        // Until the first line ends, one that still may be a request line
        // waits: a BX3 line is not run before its end anyway.
        {"SET /A.b=1", kWait, false},
        {"POST", kWait, false},
        {"POST / HTTP/1.", kWait, false},
        {"GET /chat HTTP/1.1", kWait, false},
        {"GET /chat HTTP/1.1\r\nHost: x\r\n", kWait, true},
        {"GET /chat HTTP/1.0\r\n", kWait, true},
        {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 12\r\n", kWait, true},
        // The first line decides: a BX3 line never gets the blank line an
        // HTTP request waits for.
        {"GET /A B\r\n", kPlain, false},
        {"GET / x\r\n", kPlain, false},
        {"GET /chat HTTP/2\r\n", kPlain, false},
        {"GET /chat HTTP/1.1x\r\n", kPlain, false},
        {"GET /chat HTTP/1.1 x\r\n", kPlain, false},
        {"GET  HTTP/1.1\r\n", kPlain, false},
        {"GET\tHTTP/1.1\r\n", kPlain, false},
        // Any other complete request is refused, its body never a line.
        {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", kRefused, true},
        {"POST / HTTP/1.1\r\nHost: x\r\n\r\nSET /A.b=1\n", kRefused, true},
        {"OPTIONS * HTTP/1.1\r\n\r\n", kRefused, true},
        // A tool that ends its lines with a bare LF is answered too.
        {"GET / HTTP/1.1\nHost: x\n\n", kRefused, true},
        {"GET / HTTP/1.1\r\nHost: x\n\r\n", kRefused, true},
        {"GET / HTTP/1.1\nHost: x\n", kWait, true},
        {"PRI * HTTP/2.0\r\n\r\n", kRefused, true},
        {"M-SEARCH * HTTP/10.20\r\n\r\n", kRefused, true},
        {openingRequestWith(key + "Sec-WebSocket-Version: 8\r\n"), kRefused, true},
        {openingRequestWith("Sec-WebSocket-Version: 13\r\n"), kRefused, true},
        {"POST /chat HTTP/1.1\r\n" + key + "Sec-WebSocket-Version: 13\r\n\r\n", kRefused, true},
        {"get /chat HTTP/1.1\r\n" + key + "Sec-WebSocket-Version: 13\r\n\r\n", kRefused, true},
        {openingRequestWith(key + "Sec-WebSocket-Version: 13\r\n"), kWebSocket, true},
        // Header names are case-insensitive in HTTP.
        {openingRequestWith("sec-websocket-key: " + std::string(kSampleKey) +
                            "\r\nSec-Websocket-Version: 13\r\n"),
         kWebSocket, true},
    };
    // Each case gets a new overlay, because the request line flag and the header values stay in
    // the object after detection.
    for (const Case& c : cases) {
        WebSocketOverlay overlay;
        EXPECT_EQ(detect(overlay, c.text), c.expected) << c.text;
        EXPECT_EQ(overlay.hasRequestLine(), c.requestLine) << c.text;
    }
}

// The accept value is the Base64 form of a SHA-1 over the key and a GUID fixed by RFC 6455, so a
// given key has exactly one right answer. The key header stands last here and before the version
// in the table above: their order does not matter.
TEST(WebSocketOverlay, AnswersTheSampleKeyOfTheStandard)
{
    WebSocketOverlay overlay;
    ASSERT_EQ(
        detect(overlay, openingRequestWith("Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " +
                                           std::string(kSampleKey) + "\r\n")),
        WebSocketOverlay::DetectWebSocket);
    EXPECT_EQ(overlay.getVersion(), 13u);
    EXPECT_STREQ(overlay.getKey(), kSampleKey);
    char response[256];
    const int length = overlay.getOpeningResponseMessage(response, sizeof response);
    const std::string expected =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";
    // The string is built from the returned length, which therefore has to count the whole
    // response and no closing NUL.
    EXPECT_EQ(std::string(response, static_cast<std::size_t>(length)), expected);
}

// A key of 100 characters is cut to 63 and the request still counts as a WebSocket opening. The 24
// characters of a regular key are far below the limit.
TEST(WebSocketOverlay, KeepsAtMost63KeyCharacters)
{
    WebSocketOverlay overlay;
    const std::string longKey(100, 'k');
    ASSERT_EQ(
        detect(overlay, openingRequestWith(
                            "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " + longKey + "\r\n")),
        WebSocketOverlay::DetectWebSocket);
    EXPECT_EQ(std::string(overlay.getKey()), std::string(63, 'k'));
}

// The value starts behind the first colon and blank, so later colons belong to it. Without that
// pair the result is a null pointer, which a caller has to check before using it as a string.
TEST(WebSocketOverlay, HeaderValueFollowsTheFirstColonAndBlank)
{
    EXPECT_STREQ(WebSocketOverlay::getValueFromHeaderLine("Host: a: b"), "a: b");
    EXPECT_EQ(WebSocketOverlay::getValueFromHeaderLine("Host:a"), nullptr);
    EXPECT_EQ(WebSocketOverlay::getValueFromHeaderLine("GET / HTTP/1.1"), nullptr);
}

// Unlike the helper above, the origin is read with or without the blank, and trailing blanks are
// cut. A second header raises the count and replaces the text, so the count is what tells the
// origin policy that the request was ambiguous.
TEST(WebSocketOverlay, ReadsTheOriginHeaderByItsWholeName)
{
    struct Case
    {
        const char* name;
        std::string headers;
        unsigned int originCount;
        std::string origin;
    } cases[] = {
        {"none", "", 0, ""},
        {"a browser's", "Origin: http://device.local\r\n", 1, "http://device.local"},
        {"without the blank, with blanks behind", "origin:http://a  \r\n", 1, "http://a"},
        {"given twice", "Origin: http://a\r\nOrigin: http://b\r\n", 2, "http://b"},
        {"another header that begins alike", "Origin-Agent-Cluster: ?1\r\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebSocketOverlay overlay;
        ASSERT_EQ(detect(overlay, openingRequestWith(
                                      c.headers + "Sec-WebSocket-Key: " + std::string(kSampleKey) +
                                      "\r\nSec-WebSocket-Version: 13\r\n")),
                  WebSocketOverlay::DetectWebSocket);
        EXPECT_EQ(overlay.getOriginRequest().originCount, c.originCount);
        EXPECT_EQ(overlay.getOriginRequest().origin, c.origin);
    }
}

// A masked client frame carrying the text.
std::string clientFrame(const std::string& text, uint8_t opcode = WebSocketOpcodeText)
{
    WebSocketPacket packet;
    packet.setFin(true);
    packet.setOpcode(static_cast<WebSocketOpcode>(opcode));
    packet.enableMasking(0x12345678);
    packet.setPayload(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // 14 bytes is the longest header: 2 fixed, 8 of extended length and 4 of masking key.
    std::vector<uint8_t> frame(text.size() + 14);
    WebSocketPacketFactory factory;
    const int length = factory.createFromPacket(&packet, frame.data(), sizeOf(frame));
    return std::string(reinterpret_cast<char*>(frame.data()), static_cast<std::size_t>(length));
}

// The result of decode is the number of input bytes used up, not the length of the text. The text
// of all whole frames is joined and closed with a NUL, so a command may be spread over several
// frames.
TEST(WebSocketOverlay, DecodesWholeFramesAndKeepsAPartialOne)
{
    WebSocketOverlay overlay;
    char out[16384];
    const std::string first = clientFrame("GET /SYS");
    const std::string second = clientFrame("\r\n");
    const std::string third = clientFrame("GET /EDID\r\n");
    // The five bytes of the third frame are its 2 header bytes and 3 of the 4 key bytes. The two
    // whole frames take 14 and 8 bytes, so decode reports 22 and leaves the rest to the caller.
    const std::string data = first + second + third.substr(0, 5);
    EXPECT_EQ(overlay.decode(data.data(), sizeOf(data), out, sizeof out),
              static_cast<int>(first.size() + second.size()));
    EXPECT_STREQ(out, "GET /SYS\r\n");
    // With no whole frame at the front the result is -1, not 0. The caller keeps the bytes and
    // offers the frame again from its first byte, as the next call does.
    EXPECT_EQ(overlay.decode(third.data(), 5, out, sizeof out), -1);
    EXPECT_EQ(overlay.decode(third.data(), sizeOf(third), out, sizeof out),
              static_cast<int>(third.size()));
    EXPECT_STREQ(out, "GET /EDID\r\n");

    const std::string medium = clientFrame(std::string(300, 'x'));
    // 300 does not fit the 7-bit length, so the code is 126 with the mask bit on top, and two more
    // length bytes follow.
    ASSERT_EQ(static_cast<unsigned char>(medium[1]), 0x80 | 126);
    EXPECT_EQ(overlay.decode(medium.data(), sizeOf(medium), out, sizeof out),
              static_cast<int>(medium.size()));
    EXPECT_EQ(std::string(out), std::string(300, 'x'));
}

// Stopping at a control frame keeps the order of events: the commands before a ping or close can
// be run first, and the caller then answers the frame and calls decode again for what lies behind
// it.
TEST(WebSocketOverlay, StopsAfterAControlFrameAndHandsItBack)
{
    WebSocketOverlay overlay;
    char out[256];
    WebSocketPacket control;
    const std::string text = clientFrame("GET /A\r\n");
    const std::string ping = clientFrame("hb", WebSocketOpcodePing);
    // The two payload bytes are the status code 1000 in network order, which stands for a normal
    // closure.
    const std::string close = clientFrame("\x03\xe8", WebSocketOpcodeClose);
    const std::string data = text + ping + close;

    // Text and ping take 14 and 8 bytes. The close frame behind them is not counted and must be
    // offered again.
    EXPECT_EQ(overlay.decode(data.data(), sizeOf(data), out, sizeof out, &control),
              static_cast<int>(text.size() + ping.size()));
    EXPECT_STREQ(out, "GET /A\r\n");
    EXPECT_EQ(control.getOpcode(), WebSocketOpcodePing);
    // The payload comes back unmasked. Its length is given here because payload bytes carry no
    // closing NUL of their own.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(control.getPayload()), 2), "hb");

    EXPECT_EQ(overlay.decode(close.data(), sizeOf(close), out, sizeof out, &control),
              static_cast<int>(close.size()));
    EXPECT_STREQ(out, "");  // a close frame adds no command text
    EXPECT_EQ(control.getOpcode(), WebSocketOpcodeClose);

    // The packet still holds the close frame of the call before. Decode sets its opcode to
    // continuation when it met no control frame, so a caller can reuse one packet and test the
    // opcode.
    EXPECT_EQ(overlay.decode(text.data(), sizeOf(text), out, sizeof out, &control),
              static_cast<int>(text.size()));
    EXPECT_EQ(control.getOpcode(), WebSocketOpcodeContinuation);
}

// A server must not mask its frames, so the header is 2 bytes for a short reply and the text
// follows unchanged.
TEST(WebSocketOverlay, EncodesUnmaskedTextFrames)
{
    WebSocketOverlay overlay;
    char out[16448];
    const std::string reply = "pr /MANAGEMENT/NETWORK/PROTOCOL.Bx3Port=6107\r\n";
    const int length = overlay.encode(reply.data(), sizeOf(reply), out, sizeof out);
    // The reply has 46 characters, which gives a frame of 48 bytes.
    ASSERT_EQ(length, static_cast<int>(reply.size() + 2));
    // 0x81 is the final-frame bit 0x80 with the text opcode 1.
    EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x81);
    EXPECT_EQ(static_cast<unsigned char>(out[1]), reply.size());
    EXPECT_EQ(std::string(out + 2, reply.size()), reply);

    const std::string chunk(16384, 'c');
    // From 126 to 65535 bytes the header takes 4 bytes, so this chunk needs 16388. The next call
    // offers one byte less and gets -1 instead of a cut frame.
    EXPECT_EQ(overlay.encode(chunk.data(), sizeOf(chunk), out, sizeof out), 16384 + 4);
    EXPECT_EQ(static_cast<unsigned char>(out[1]), 126);
    EXPECT_EQ(overlay.encode(chunk.data(), sizeOf(chunk), out, 16387), -1);
}

}  // namespace
