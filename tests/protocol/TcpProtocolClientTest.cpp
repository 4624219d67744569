#include "protocol/TcpProtocolClient.h"

#include "DispatchTestSupport.h"
#include "WebSocketTestFrames.h"

#include "protocol/Bx3ProtocolMessage.h"
#include "protocol/ProtocolPersonalityFactory.h"
#include "protocol/WebSocketOriginPolicy.h"
#include "runtime/DatagramReader.h"
#include "runtime/SystemRoot.h"
#include "runtime/TcpListener.h"
#include "runtime/TcpStream.h"
#include "support/TcpTestPeer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::string_literals;
using dispatch_test::FakeCoordinator;
using websocket_test::clientFrame;
using websocket_test::Frame;
using websocket_test::kSampleResponse;
using websocket_test::openingRequest;
using websocket_test::takeFrames;

constexpr uint8_t kText = 1;
constexpr uint8_t kBinary = 2;
constexpr uint8_t kClose = 8;
constexpr uint8_t kPing = 9;
constexpr uint8_t kPong = 10;

// One BX3 connection over a real socket, its requests recorded by a fake
// coordinator; the test plays the server thread.
class TcpProtocolClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProtocolClient::messageCoordinatorInstance = &coordinator_;
        pending_.clear();
        {
            std::lock_guard<std::mutex> lock(coordinator_.mutex);
            coordinator_.lines.clear();
        }
        ASSERT_EQ(listener_.open(0, nullptr), 0);
        ASSERT_TRUE(peer_.connectTo(listener_.getPort()));
        TcpStream* stream = listener_.acceptConnection();
        ASSERT_NE(stream, nullptr);
        client_.reset(new TcpProtocolClient(
            stream, ProtocolPersonalityFactory::build(ProtocolType::BX3), nullptr));
    }
    void TearDown() override
    {
        client_.reset();
        coordinator_.take();
        ProtocolClient::messageCoordinatorInstance = nullptr;
    }

    // Sends the bytes and has the client take all of them, as the server
    // thread does while the socket holds data.
    void feed(const std::string& bytes)
    {
        ASSERT_TRUE(peer_.send(bytes));
        TcpStream* stream = client_->getStream();
        EXPECT_TRUE(waitUntil([&] { return stream->getAvailableDataLength() >= bytes.size(); }));
        while (stream->getAvailableDataLength() > 0) {
            client_->processIncomingData();
        }
    }

    // The request lines the client handed on, in order.
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(coordinator_.mutex);
        std::vector<std::string> result;
        for (auto& entry : coordinator_.lines) {
            result.push_back(entry.second);
        }
        return result;
    }

    void reply(const std::string& text)
    {
        client_->setResponse(String(text.c_str()));
        client_->sendResponse();
    }

    void openWebSocket()
    {
        feed(openingRequest());
        ASSERT_EQ(peer_.receive(static_cast<unsigned int>(std::strlen(kSampleResponse))),
                  kSampleResponse);
        ASSERT_EQ(client_->getTransportState(), TcpProtocolClient::StateWebSocket);
    }

    std::vector<Frame> receiveFrames(size_t count)
    {
        std::vector<Frame> frames;
        while (frames.size() < count) {
            std::string more = peer_.receive(1, kTestWaitMs);
            if (more.empty()) {
                break;
            }
            pending_ += more;
            for (Frame& frame : takeFrames(pending_)) {
                frames.push_back(frame);
            }
        }
        return frames;
    }

    // Nothing came from the client within a short wait.
    bool nothingWritten() { return peer_.receive(1, 200).empty(); }

    FakeCoordinator coordinator_;
    TcpListener listener_;
    TcpTestPeer peer_;
    std::unique_ptr<TcpProtocolClient> client_;
    std::string pending_;
};

TEST_F(TcpProtocolClientTest, TheFirstBytesDecideTheTransport)
{
    using State = TcpProtocolClient::TransportState;
    struct Case
    {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<State> states;  // after each piece
        std::vector<std::string> lines;
        std::string written;
    } cases[] = {
        {"a BX3 GET in two reads",
         {"GE", "T /SYS\r\n"},
         {TcpProtocolClient::StateUndecided, TcpProtocolClient::StatePlain},
         {"GET /SYS\r\n"},
         ""},
        {"another command",
         {"SET /A.b=1\r\nGET /A\r\n"},
         {TcpProtocolClient::StatePlain},
         {"SET /A.b=1\r\n", "GET /A\r\n"},
         ""},
        {"a GET whose first line is no request line",
         {"GET /A B\r\n", "GET /\r\n"},
         {TcpProtocolClient::StatePlain, TcpProtocolClient::StatePlain},
         {"GET /A B\r\n", "GET /\r\n"},
         ""},
        {"another command in two reads",
         {"SET /A.b", "=1\r\n"},
         {TcpProtocolClient::StateUndecided, TcpProtocolClient::StatePlain},
         {"SET /A.b=1\r\n"},
         ""},
        {"a plain HTTP request, then more",
         {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", "GET /A\r\n"},
         {TcpProtocolClient::StateRefused, TcpProtocolClient::StateRefused},
         {},
         TcpProtocolClient::kBadRequestResponse},
        {"version 8",
         {openingRequest("8")},
         {TcpProtocolClient::StateRefused},
         {},
         TcpProtocolClient::kBadRequestResponse},
        {"no key",
         {openingRequest("13", "")},
         {TcpProtocolClient::StateRefused},
         {},
         TcpProtocolClient::kBadRequestResponse},
        // A page's form or fetch: its body would be lines of their own.
        {"a POST with a command in its body, in two reads",
         {"POST / HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n",
          "Content-Length: 12\r\n\r\nSET /A.b=1\r\n"},
         {TcpProtocolClient::StateUndecided, TcpProtocolClient::StateRefused},
         {},
         TcpProtocolClient::kBadRequestResponse},
        {"an HTTP request whose headers end in a NUL and a command",
         {"GET / HTTP/1.1\r\nHost: x\r\n\0\r\nSET /A.b=1\r\n"s},
         {TcpProtocolClient::StateRefused},
         {},
         TcpProtocolClient::kBadRequestResponse},
        {"the sample request",
         {openingRequest()},
         {TcpProtocolClient::StateWebSocket},
         {},
         kSampleResponse},
        {"the sample request with a frame in the same write",
         {openingRequest() + clientFrame(kText, "GET /A\r\n")},
         {TcpProtocolClient::StateWebSocket},
         {"GET /A\r\n"},
         kSampleResponse},
        // A line holding a NUL goes on cut there (the parser refuses it);
        // the next line is a request of its own.
        {"a NUL before the transport is decided",
         {"G\0ET /A\r\nGET /B\r\n"s},
         {TcpProtocolClient::StatePlain},
         {"G", "GET /B\r\n"},
         ""},
        {"a NUL in a plain line",
         {"SET /A.b=1\0x\r\nGET /A\r\n"s},
         {TcpProtocolClient::StatePlain},
         {"SET /A.b=1", "GET /A\r\n"},
         ""},
        {"a NUL in a frame",
         {openingRequest() + clientFrame(kText, "SET /A.b=1\0x\r\nGET /A\r\n"s)},
         {TcpProtocolClient::StateWebSocket},
         {"SET /A.b=1", "GET /A\r\n"},
         kSampleResponse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            feed(c.pieces[i]);
            EXPECT_EQ(client_->getTransportState(), c.states[i]) << i;
        }
        EXPECT_EQ(lines(), c.lines);
        if (c.written.empty()) {
            EXPECT_TRUE(nothingWritten());
        } else {
            EXPECT_EQ(peer_.receive(static_cast<unsigned int>(c.written.size())), c.written);
        }
        // A refused request is answered and goes; every other connection stays.
        EXPECT_EQ(client_->isRemovable(), c.states.back() == TcpProtocolClient::StateRefused);
    }
}

// A browser names the page that opens the socket: a page of another host
// gets 403 and the connection goes, before any of its frames is a command.
// No other HTTP request (a form, a fetch, an image) gets a line run either.
TEST_F(TcpProtocolClientTest, AnHttpRequestOfAForeignPageIsForbiddenAndNoOtherRunsALine)
{
    const std::string frame = clientFrame(kText, "GET /A\r\n");
    const auto opening = [&](const std::string& headers) {
        return openingRequest("13", websocket_test::kSampleKey, headers) + frame;
    };
    const std::string forbidden = TcpProtocolClient::kForbiddenResponse;
    const std::string badRequest = TcpProtocolClient::kBadRequestResponse;
    struct Case
    {
        const char* name;
        std::string request;
        bool listed;
        std::string answer;  // "" when the WebSocket opens
        const char* logged;
    } cases[] = {
        {"no origin", opening(""), false, "", nullptr},
        {"a page of loopback", opening("Origin: http://127.0.0.1:8000\r\n"), false, "", nullptr},
        {"another host the setting lists", opening("Origin: http://panel.example\r\n"), true, "",
         nullptr},
        {"another host", opening("Origin: http://evil.example\r\n"), false, forbidden,
         "WebSocket opening request from 127.0.0.1:"},
        // Its Host header names the page's host, as after DNS rebinding.
        {"a page of the host its Host header names",
         opening("Origin: https://server.example.com:8443\r\n"), false, forbidden,
         "WebSocket opening request from 127.0.0.1:"},
        {"a sandboxed page", opening("Origin: null\r\n"), false, forbidden,
         "refused: foreign origin"},
        {"a foreign page's POST",
         "POST / HTTP/1.1\r\nHost: 127.0.0.1:6107\r\nOrigin: http://evil.example\r\n"
         "Content-Type: text/plain\r\nContent-Length: 8\r\n\r\nGET /A\r\n",
         false, forbidden, "HTTP request from 127.0.0.1:"},
        {"a listed page's POST",
         "POST / HTTP/1.1\r\nHost: 127.0.0.1:6107\r\nOrigin: http://panel.example\r\n"
         "Content-Length: 8\r\n\r\nGET /A\r\n",
         true, badRequest, "refused: no valid WebSocket opening request"},
        {"an image, which names no origin",
         "GET /logo.png HTTP/1.1\r\nHost: 127.0.0.1:6107\r\nSec-Fetch-Site: cross-site\r\n\r\n" +
             frame,
         false, badRequest, "refused: no valid WebSocket opening request"},
    };
    const WebSocketOriginPolicy listing({"http://panel.example"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.listed) {
            client_->setOriginPolicy(&listing);
        }
        DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
        feed(c.request);
        if (c.answer.empty()) {
            EXPECT_EQ(peer_.receive(static_cast<unsigned int>(std::strlen(kSampleResponse))),
                      kSampleResponse);
            EXPECT_EQ(client_->getTransportState(), TcpProtocolClient::StateWebSocket);
            EXPECT_EQ(lines(), std::vector<std::string>{"GET /A\r\n"});
            EXPECT_FALSE(client_->isRemovable());
            continue;
        }
        EXPECT_EQ(peer_.receive(static_cast<unsigned int>(c.answer.size())), c.answer);
        EXPECT_EQ(client_->getTransportState(), TcpProtocolClient::StateRefused);
        EXPECT_TRUE(lines().empty());
        EXPECT_TRUE(client_->isRemovable());
        EXPECT_TRUE(log.waitFor(c.logged));
    }
}

TEST_F(TcpProtocolClientTest, AClientWithAnIdleTimeOutIsLetGoOnceSilentThatLong)
{
    openWebSocket();
    // Never removed for silence without a time-out, nor before it passed.
    EXPECT_FALSE(client_->isRemovable());
    client_->setIdleTimeoutMs(600000);
    EXPECT_FALSE(client_->isRemovable());

    DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
    client_->setIdleTimeoutMs(50);
    EXPECT_TRUE(waitUntil([&] { return client_->isRemovable(); }));
    EXPECT_TRUE(client_->isRemovalRequested());
    EXPECT_TRUE(log.waitFor("Silent connection 127.0.0.1:"));
}

// Half a line, half a frame or half an opening request holds a slot for no
// longer than the time-out; a client that sent whole lines and only
// listens is never let go.
TEST_F(TcpProtocolClientTest, AClientHoldingAnUnfinishedRequestIsLetGoAfterTheTimeOut)
{
    constexpr unsigned int kTimeoutMs = 50;
    struct Case
    {
        const char* name;
        bool webSocket;
        std::string bytes;
        bool letGo;
    } cases[] = {
        {"half a line", false, "GET /A\r\nGET /B", true},
        {"half an opening request", false, "GET /chat HTTP/1.1\r\nHost: x\r\n", true},
        {"half a frame", true, clientFrame(kText, "GET /A\r\n").substr(0, 5), true},
        {"half a line in whole frames", true, clientFrame(kText, "GET /A"), true},
        {"whole lines", false, "OPEN /A\r\nGET /B\r\n", false},
        {"whole lines in frames", true, clientFrame(kText, "OPEN /A\r\n"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        client_->setUnfinishedTimeoutMs(kTimeoutMs);
        if (c.webSocket) {
            openWebSocket();
        }
        DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
        feed(c.bytes);
        // The lines it sent are answered: none is in work any more.
        for (size_t i = 0; i < lines().size(); ++i) {
            client_->setRemoveable(true);
        }
        if (c.letGo) {
            EXPECT_TRUE(waitUntil([&] { return client_->isRemovable(); }));
            EXPECT_TRUE(log.waitFor("let go: a request unfinished after 50 ms"));
        } else {
            // Past the time-out several times over, and still served.
            std::this_thread::sleep_for(std::chrono::milliseconds(4 * kTimeoutMs));
            EXPECT_FALSE(client_->isRemovable());
        }
    }
}

TEST_F(TcpProtocolClientTest, FramePayloadsReachTheCommandBufferAsText)
{
    openWebSocket();
    // Two frames in one read: a line may span frames.
    feed(clientFrame(kText, "GET /A") + clientFrame(kText, "\r\n"));
    EXPECT_EQ(lines(), std::vector<std::string>{"GET /A\r\n"});

    // A frame and half of the next: the half waits for its rest.
    const std::string next = clientFrame(kText, "GET /B\r\n");
    feed(clientFrame(kText, "GET /C\r\n") + next.substr(0, 5));
    EXPECT_EQ(lines().size(), 2u);
    feed(next.substr(5));
    EXPECT_EQ(lines().back(), "GET /B\r\n");

    // A 16-bit length, an unmasked frame and a binary frame are taken too.
    const std::string longLine = "SET /T.Text=" + std::string(286, 'x') + "\r\n";
    ASSERT_EQ(longLine.size(), 300u);
    feed(clientFrame(kText, longLine));
    feed(clientFrame(kText, "GET /D\r\n", false));
    feed(clientFrame(kBinary, "GET /E\r\n"));
    EXPECT_EQ(lines(), (std::vector<std::string>{"GET /A\r\n", "GET /C\r\n", "GET /B\r\n", longLine,
                                                 "GET /D\r\n", "GET /E\r\n"}));
    EXPECT_FALSE(client_->isRemovalRequested());
}

TEST_F(TcpProtocolClientTest, APingIsAnsweredWithAPongOfItsPayload)
{
    openWebSocket();
    feed(clientFrame(kText, "GET /A") + clientFrame(kPing, "beat") + clientFrame(kText, "\r\n"));
    EXPECT_EQ(lines(), std::vector<std::string>{"GET /A\r\n"});
    std::vector<Frame> frames = receiveFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, kPong);
    EXPECT_TRUE(frames[0].fin);
    EXPECT_FALSE(frames[0].masked);
    EXPECT_EQ(frames[0].payload, "beat");
    // A pong of the peer needs no answer.
    feed(clientFrame(kPong, "x"));
    EXPECT_TRUE(nothingWritten());
}

TEST_F(TcpProtocolClientTest, APingLongerThanAControlFrameMayBeIsAProtocolError)
{
    openWebSocket();
    feed(clientFrame(kPing, std::string(126, 'p')));
    std::vector<Frame> frames = receiveFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, kClose);
    EXPECT_EQ(frames[0].payload, std::string("\x03\xea", 2));  // 1002
    EXPECT_TRUE(client_->isRemovalRequested());
}

TEST_F(TcpProtocolClientTest, AStoppingServerSaysGoingAwayToWebSocketPeersOnly)
{
    openWebSocket();
    client_->serverStopping();
    std::vector<Frame> frames = receiveFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, kClose);
    EXPECT_EQ(frames[0].payload, std::string("\x03\xe9", 2));  // 1001
    reply("pr /A\r\n");
    EXPECT_TRUE(nothingWritten());

    TearDown();
    SetUp();
    feed("GET /A\r\n");
    client_->serverStopping();
    EXPECT_TRUE(nothingWritten());
}

TEST_F(TcpProtocolClientTest, ACloseFrameIsAnsweredAndEndsTheConnection)
{
    openWebSocket();
    const std::string normal("\x03\xe8", 2);  // 1000
    feed(clientFrame(kText, "GET /A\r\n") + clientFrame(kClose, normal + "bye") +
         clientFrame(kText, "GET /after\r\n"));
    // Nothing of the close frame, nor behind it, is a command.
    EXPECT_EQ(lines(), std::vector<std::string>{"GET /A\r\n"});
    std::vector<Frame> frames = receiveFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, kClose);
    EXPECT_EQ(frames[0].payload, normal);

    // Dropped once its request is done; no reply follows the close.
    EXPECT_TRUE(client_->isRemovalRequested());
    EXPECT_FALSE(client_->isRemovable());
    client_->setRemoveable(true);
    EXPECT_TRUE(client_->isRemovable());
    reply("pr /A\r\n");
    EXPECT_TRUE(nothingWritten());
}

TEST_F(TcpProtocolClientTest, RepliesGoOutAsUnmaskedTextFramesOfAtMost16384Bytes)
{
    openWebSocket();
    std::string text;
    for (int i = 0; text.size() < 40000; ++i) {
        text += static_cast<char>('a' + i % 26);
    }
    reply(text);
    std::vector<Frame> frames = receiveFrames(3);
    ASSERT_EQ(frames.size(), 3u);
    const size_t sizes[] = {16384, 16384, 7232};
    std::string joined;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[i].payload.size(), sizes[i]);
        EXPECT_EQ(frames[i].lengthCode, 126);
        EXPECT_EQ(frames[i].opcode, kText);
        EXPECT_TRUE(frames[i].fin);
        EXPECT_FALSE(frames[i].masked);
        joined += frames[i].payload;
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(client_->getResponse().size(), 0u);

    // Each frame is a message of its own: a character is not cut in two.
    const std::string accented = std::string(16383, 'a') + "\xc3\xa9" + "bc";
    reply(accented);
    frames = receiveFrames(2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].payload.size(), 16383u);
    EXPECT_EQ(frames[1].payload,
              "\xc3\xa9"
              "bc");

    // A short reply is one frame with the length in its second byte.
    reply("pr /A.x=1\r\n");
    frames = receiveFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].lengthCode, 11);
    EXPECT_EQ(frames[0].payload, "pr /A.x=1\r\n");
}

TEST_F(TcpProtocolClientTest, AReplyThatIsNoUtf8GoesOutInBinaryFramesWithItsBytes)
{
    openWebSocket();
    struct Case
    {
        const char* name;
        std::string reply;
        uint8_t opcode;
    } cases[] = {
        {"ASCII", "CHG /A.b=EF\r\n", kText},
        {"a two-byte character", "CHG /A.b=Caf\xc3\xa9\r\n", kText},
        {"a four-byte character", "CHG /A.b=\xf0\x9f\x8e\xb5\r\n", kText},
        {"a byte that starts nothing",
         "CHG /A.b=E\xff"
         "F\r\n",
         kBinary},
        {"a lone continuation byte", "CHG /A.b=\x80\r\n", kBinary},
        {"a cut sequence", "CHG /A.b=\xc3", kBinary},
        {"an overlong slash", "CHG /A.b=\xc0\xaf\r\n", kBinary},
        {"a surrogate", "CHG /A.b=\xed\xa0\x80\r\n", kBinary},
        {"beyond U+10FFFF", "CHG /A.b=\xf4\x90\x80\x80\r\n", kBinary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reply(c.reply);
        std::vector<Frame> frames = receiveFrames(1);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].opcode, c.opcode);
        EXPECT_EQ(frames[0].payload, c.reply);
    }

    // A long binary message is cut at the frame size, whatever the bytes.
    const std::string binary = "\xff" + std::string(16382, 'a') + "\xc3\xa9" + "bc";
    reply(binary);
    std::vector<Frame> frames = receiveFrames(2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].payload.size(), 16384u);
    EXPECT_EQ(frames[0].opcode, kBinary);
    EXPECT_EQ(frames[0].payload + frames[1].payload, binary);
    EXPECT_FALSE(client_->isRemovalRequested());
}

TEST_F(TcpProtocolClientTest, APlainReplyIsWrittenAsItIs)
{
    feed("GET /A\r\n");
    reply("pr /A.x=1\r\n");
    EXPECT_EQ(peer_.receive(11), "pr /A.x=1\r\n");
}

TEST_F(TcpProtocolClientTest, WhatCanNeverFitTheReceiveBufferEndsTheConnection)
{
    // A frame that announces more than the buffer holds: closed with 1009
    // at once, not after the buffer has filled.
    openWebSocket();
    const std::string huge = clientFrame(kText, std::string(20000, 'x'));
    feed(huge.substr(0, 100));
    std::vector<Frame> frames = receiveFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, kClose);
    EXPECT_EQ(frames[0].payload, std::string("\x03\xf1", 2));
    EXPECT_TRUE(client_->isRemovable());
    // What still comes is read and forgotten, so it wakes no wait.
    feed(huge.substr(100));
    EXPECT_EQ(client_->getStream()->getAvailableDataLength(), 0u);
    EXPECT_TRUE(lines().empty());
}

// A first line longer than the buffer is followed to its end: an HTTP
// request line is a request too long, answered 400 before the close, and
// never makes its body lines; any other line is plain, and the command
// buffer gets it as it gets any long line.
TEST_F(TcpProtocolClientTest, AFirstLineLongerThanTheBufferIsToldApartAtItsEnd)
{
    const std::string value(20000, 'x');
    // What the same line makes later on a plain connection.
    feed("GET /A\r\nSET /A.b=" + value + "\r\nGET /B\r\n");
    std::vector<std::string> later = lines();
    ASSERT_EQ(later.size(), 3u);
    later.erase(later.begin());

    struct Case
    {
        const char* name;
        std::string bytes;
        bool http;
        std::vector<std::string> lines;
    } cases[] = {
        {"a long SET", "SET /A.b=" + value + "\r\nGET /B\r\n", false, later},
        {"a long SET with a blank late in it",
         "SET /A.b=" + value + " y\r\nGET /B\r\n",
         false,
         {later[0], "GET /B\r\n"}},
        {"a NUL late in the line",
         "SET /A.b=" + value + "\0y\r\nGET /B\r\n"s,
         false,
         {later[0], "GET /B\r\n"}},
        {"an opening request whose headers fill the buffer",
         "GET /chat HTTP/1.1\r\nX-Filler: " + std::string(20000, 'a'),
         true,
         {}},
        {"a long request line, then a body",
         "POST /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\nGET /A\r\n",
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        feed(c.bytes);
        if (c.http) {
            EXPECT_EQ(client_->getTransportState(), TcpProtocolClient::StateRefused);
            const std::string answer = TcpProtocolClient::kBadRequestResponse;
            EXPECT_EQ(peer_.receive(static_cast<unsigned int>(answer.size())), answer);
            EXPECT_TRUE(client_->isRemovable());
        } else {
            EXPECT_EQ(client_->getTransportState(), TcpProtocolClient::StatePlain);
            EXPECT_FALSE(client_->isRemovable());
        }
        EXPECT_EQ(lines(), c.lines);
    }
}

TEST_F(TcpProtocolClientTest, APeerThatClosedItsSideKeepsItsConnectionUntilItsRepliesAreWritten)
{
    feed("GET /A\r\n");
    peer_.shutdownWrite();
    ASSERT_TRUE(waitUntil([&] { return client_->getStream()->isClosed(); }));
    // As the server thread notes once the stream is readable without data.
    client_->noteHangUp();
    // The request is in work.
    EXPECT_FALSE(client_->isRemovable());

    // The processor has queued the reply and is done with the request; the
    // reply is not written yet.
    auto* message = new Bx3ProtocolMessage("GET /A\r\n", client_.get());
    message->setReadyForClient();
    coordinator_.addResponse(client_.get(), message);
    message->setCommandProcessorDone();
    EXPECT_EQ(client_->getPendingCommandCount(), 0);
    EXPECT_FALSE(client_->isRemovable());

    coordinator_.take();
    EXPECT_TRUE(client_->isRemovable());
}

// A peer that closed its side may still read, or be gone: a flush once its
// reset has come back fails, and nothing more of its requests runs.
TEST_F(TcpProtocolClientTest, AWriteThatAPeerThatHadClosedAnswersWithAResetEndsTheClient)
{
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "closed" : "closed its side only");
        TearDown();
        SetUp();
        feed("GET /A\r\n");
        if (gone) {
            peer_.close();
        } else {
            peer_.shutdownWrite();
        }
        ASSERT_TRUE(waitUntil([&] { return client_->getStream()->isClosed(); }));
        client_->noteHangUp();
        EXPECT_TRUE(client_->hasClosedItsSide());

        client_->queueOutput(String("m- /A=1\r\n"));
        const ProtocolClient::FlushResult first = client_->flushOutput();
        if (!gone) {
            EXPECT_EQ(first, ProtocolClient::FlushResult::Done);
            EXPECT_FALSE(client_->isRemovalRequested());
            continue;
        }
        // The reset may come back after that flush has looked; the next one
        // then tells it.
        EXPECT_NE(first, ProtocolClient::FlushResult::Pending);
        ASSERT_TRUE(waitUntil([&] { return client_->getStream()->isOver(); }));
        EXPECT_EQ(client_->flushOutput(), ProtocolClient::FlushResult::Failed);
        EXPECT_TRUE(client_->isRemovalRequested());
    }
}

TEST_F(TcpProtocolClientTest, APeerThatTakesNothingKeepsItsBytesUntilItReadsAgain)
{
    // What the peer does not read: a large reply, or the pongs of a flood
    // of pings. Nothing waits for it, nothing is lost, frames stay whole.
    for (bool pings : {false, true}) {
        SCOPED_TRACE(pings ? "pongs" : "a reply");
        TearDown();
        SetUp();
        const int small = 4096;
        ::setsockopt(peer_.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        ::setsockopt(client_->getStream()->getRawFileDescriptor(), SOL_SOCKET, SO_SNDBUF, &small,
                     sizeof small);
        const int kPings = 1000;
        const std::string payload(100, 'p');
        const std::string big(1 << 20, 'x');
        if (pings) {
            openWebSocket();
            std::string flood;
            for (int i = 0; i < kPings; ++i) {
                flood += clientFrame(kPing, payload);
            }
            // Sent from aside: the flood may be more than the sockets hold.
            std::atomic<bool> sent{false};
            std::thread sender([&] {
                peer_.send(flood);
                sent = true;
            });
            while (!sent || client_->getStream()->getAvailableDataLength() > 0) {
                if (client_->getStream()->getAvailableDataLength() > 0) {
                    client_->processIncomingData();
                } else {
                    // Polls for the sender's next bytes.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            sender.join();
        } else {
            feed("GET /A\r\n");
            reply(big);
        }
        // Handed back to the coordinator, which would flush it once writable.
        EXPECT_FALSE(client_->isRemovalRequested());
        EXPECT_EQ(client_->flushOutput(), ProtocolClient::FlushResult::Pending);
        short events = 0;
        EXPECT_EQ(client_->getOutputWaitDescriptor(&events),
                  client_->getStream()->getRawFileDescriptor());
        EXPECT_EQ(events, POLLOUT);

        // The peer reads again (with room now, or this would take long):
        // the coordinator's flushes get everything out.
        const int large = 1 << 20;
        ::setsockopt(peer_.fd(), SOL_SOCKET, SO_RCVBUF, &large, sizeof large);
        ::setsockopt(client_->getStream()->getRawFileDescriptor(), SOL_SOCKET, SO_SNDBUF, &large,
                     sizeof large);
        std::atomic<bool> done{false};
        std::thread flusher([&] {
            // As the coordinator does: flush, then wait until writable.
            while (!done && client_->flushOutput() == ProtocolClient::FlushResult::Pending) {
                pollfd writable{client_->getStream()->getRawFileDescriptor(), POLLOUT, 0};
                ::poll(&writable, 1, 100);
            }
        });
        if (pings) {
            std::vector<Frame> frames = receiveFrames(kPings);
            ASSERT_EQ(frames.size(), static_cast<size_t>(kPings));
            for (const Frame& frame : frames) {
                EXPECT_EQ(frame.opcode, kPong);
                EXPECT_EQ(frame.payload, payload);
            }
        } else {
            const std::string received =
                peer_.receive(static_cast<unsigned int>(big.size()), 30000);
            EXPECT_EQ(received.size(), big.size());
            EXPECT_TRUE(received == big);
        }
        done = true;
        flusher.join();
        EXPECT_EQ(client_->flushOutput(), ProtocolClient::FlushResult::Done);
    }
}

TEST_F(TcpProtocolClientTest, AWriteToAConnectionThePeerResetIsAFailure)
{
    feed("GET /A\r\n");
    peer_.close();
    // The first write may still be taken by the kernel; the reset follows.
    EXPECT_TRUE(waitUntil([&] {
        reply("pr /A.X=1\r\n");
        return client_->isRemovalRequested();
    }));
}

}  // namespace
