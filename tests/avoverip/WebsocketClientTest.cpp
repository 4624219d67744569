// The websocket client against the stand-in server, in a namespace of the
// test's own.
#include "ClientHarness.h"
#include "ServerFixture.h"
#include "app/LogCapture.h"
#include "avoverip/WebsocketClient.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

using bxr::WebsocketClientErrorCodes;

// Every event as a line: "connect", "disconnect", "receive <text>",
// "error <message>".
class RecordingListener : public bxr::WebsocketClient::Interface
{
public:
    void onConnect() override { events.put("connect"); }
    void onDisconnect() override { events.put("disconnect"); }
    void onReceive(const char* data, unsigned length) override
    {
        // The payload is also terminated.
        events.put(std::strlen(data) == length ? "receive " + std::string(data, length)
                                               : "receive unterminated");
    }
    void onError(std::error_code error) override { events.put("error " + error.message()); }

    size_t count(const std::string& event) const
    {
        size_t found = 0;
        for (const std::string& item : events.items()) {
            if (startsWith(item, event)) {
                ++found;
            }
        }
        return found;
    }

    Mailbox events;
};

// Whether the resolver, asked with the check for configured addresses,
// answers for the literal.
bool resolvesWithAddressCheck(const char* literal)
{
    addrinfo hints = {};
    hints.ai_flags = AI_ADDRCONFIG;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(literal, "80", &hints, &found) != 0) {
        return false;
    }
    freeaddrinfo(found);
    return true;
}

class WebsocketClientTest : public ServerFixture
{
protected:
    void startClient(bool reconnect)
    {
        client_ = std::make_unique<bxr::WebsocketClient>(&listener_);
        client_->setReconnect(reconnect);
        client_->setReconnectTimeout(std::chrono::nanoseconds(1));
        // The thread, and so every socket of it, lives in the namespace.
        inside([&] { ASSERT_EQ(client_->start(), 0); });
    }
    bool waitForEvents(size_t count) { return listener_.events.waitFor(count); }

    LogCapture capture_;
    RecordingListener listener_;
    std::unique_ptr<bxr::WebsocketClient> client_;
};

TEST_F(WebsocketClientTest, ConnectsExchangesTextFramesAndClosesWithGoingAway)
{
    startClient(false);
    EXPECT_FALSE(client_->connect(url()));
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(client_->connect("ws://127.0.0.1:1/elsewhere"),
              make_error_code(WebsocketClientErrorCodes::ConnectFailed));
    EXPECT_EQ(capture_.count("Websocket connect called in already connected state"), 1);

    EXPECT_FALSE(client_->sendText("hello"));
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(
        listener_.events.items()[1],
        R"(receive {"status":"SUCCESS","result":{"command":"hello"},"request_id":null,"error":null})");
    EXPECT_EQ(frames().front(), "avx rx hello");

    EXPECT_FALSE(client_->disconnect());
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(listener_.events.items()[2], "disconnect");
    EXPECT_TRUE(waitForFrame("avx close 1001"));

    // Without reconnecting the thread waits for the next request; the last
    // one counts as ended once the thread is back from the connection.
    EXPECT_TRUE(waitUntil([&] { return !client_->connect(url()); }));
    ASSERT_TRUE(waitForEvents(4));
    EXPECT_EQ(listener_.events.items()[3], "connect");
    EXPECT_EQ(listener_.count("error"), 0u);
}

TEST_F(WebsocketClientTest, WithoutAnOpenConnectionNothingCanBeSentOrClosed)
{
    startClient(false);
    EXPECT_EQ(client_->disconnect(), make_error_code(WebsocketClientErrorCodes::DisconnectFailed));
    EXPECT_EQ(client_->sendText("x"), make_error_code(WebsocketClientErrorCodes::SendFailed));
    EXPECT_EQ(capture_.count("Error closing connection, reason: "), 1);
    EXPECT_EQ(capture_.count("Failed to send websocket message, reason: "), 1);
    EXPECT_EQ(make_error_code(WebsocketClientErrorCodes::ExceptionThrown).message(),
              "exception thrown");
    EXPECT_EQ(std::error_code(9, bxr::websocketClientErrorCategory()).message(), "unknown error");
    EXPECT_STREQ(bxr::websocketClientErrorCategory().name(), "WebsocketClient");
}

TEST_F(WebsocketClientTest, ADroppedConnectionIsFollowedAtOnceWithoutAnotherConnect)
{
    startClient(true);
    EXPECT_FALSE(client_->connect(url()));
    ASSERT_TRUE(waitForEvents(1));
    ASSERT_TRUE(waitForConnections(1));
    server_.dropConnections();
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(listener_.events.items(),
              (std::vector<std::string>{"connect", "disconnect", "connect"}));
    EXPECT_TRUE(waitForFrame("avx close 1012"));
    // The earlier request has ended, so a new one is taken (for the next
    // attempt).
    EXPECT_FALSE(client_->connect(url()));
    EXPECT_EQ(listener_.count("error"), 0u);
}

TEST_F(WebsocketClientTest, RefusedAttemptsBackOffAndAreLoggedOnceWithTheirCount)
{
    ASSERT_TRUE(server_.setRefusing(true));
    startClient(true);
    EXPECT_FALSE(client_->connect(url()));
    ASSERT_TRUE(waitForEvents(3));
    // Looks over a second: retried at once, the refusals would come by the
    // thousand; the pause doubles from 100 ms, so a second holds only a few.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LT(listener_.count("error"), 10u);
    EXPECT_EQ(listener_.count("disconnect"), 0u);
    EXPECT_EQ(capture_.count("Websocket connection failed ["), 1);

    ASSERT_TRUE(server_.setRefusing(false));
    ASSERT_TRUE(listener_.events.waitForItem("connect"));
    EXPECT_EQ(capture_.count("times in a row)"), 1);
}

TEST_F(WebsocketClientTest, AMalformedUrlIsReportedAsAnErrorAndAnEnd)
{
    startClient(false);
    EXPECT_FALSE(client_->connect("no url at all"));
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_TRUE(startsWith(listener_.events.items()[0], "error ")) << listener_.events.items()[0];
    EXPECT_EQ(listener_.events.items()[1], "disconnect");
    EXPECT_EQ(capture_.count("could not create connection because:: "), 1);
}

// As on a user interface that waits for DHCP: its link is up, it has only
// the IPv6 link-local address, and no interface but loopback has an IPv4
// address. The resolver's address check then refuses "127.0.0.1".
TEST_F(WebsocketClientTest, ReachesALiteralAddressWhileOnlyLoopbackHasAnIpv4Address)
{
    TestNetworkNamespace userNetwork;
    ASSERT_TRUE(network_.addVethPair("usr0", userNetwork, "usr0-peer"));
    bool refused = false;
    waitUntil([&] {
        network_.runInside([&] { refused = !resolvesWithAddressCheck("127.0.0.1"); });
        return refused;
    });
    if (!refused) {
        GTEST_SKIP() << "usr0 got no IPv6 link-local address: IPv6 is off here";
    }

    startClient(false);
    EXPECT_FALSE(client_->connect(url()));
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(listener_.events.items()[0], "connect");
    EXPECT_TRUE(waitForConnections(1));
}

TEST_F(WebsocketClientTest, DestroyingTheClientClosesItsConnectionWithGoingAway)
{
    startClient(true);
    EXPECT_FALSE(client_->connect(url()));
    ASSERT_TRUE(waitForEvents(1));
    client_.reset();
    EXPECT_TRUE(waitForFrame("avx close 1001"));
    EXPECT_EQ(listener_.events.items(), (std::vector<std::string>{"connect", "disconnect"}));
    EXPECT_EQ(server_.getConnectionCount(), 0u);
}

}  // namespace
