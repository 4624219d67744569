// The BX3 port's slots at their limits: a peer of the user network that
// holds every slot of its own with half lines keeps neither the front panel
// (a loopback client) out nor its slots for good, while a controller that
// sent whole lines and only listens is never let go. A first line too long
// for any buffer is answered as BX3, an HTTP request that long gets its 400.
#include "DaemonPeers.h"
#include "DaemonSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned int kNetworkSlots = 16;
constexpr const char* kPortRequest = "GET /MANAGEMENT/NETWORK/PROTOCOL.Bx3Port";
constexpr const char* kPortAnswer = "pr /MANAGEMENT/NETWORK/PROTOCOL.Bx3Port=6107";
constexpr const char* kLabelNode = "/MANAGEMENT/LABEL";
constexpr const char* kLabelPath = "/MANAGEMENT/LABEL.DeviceLabel";

class ConnectionSlotsTest : public DaemonSession
{
protected:
    // Connections of the user network that each hold half a line; true
    // once the daemon has taken every one.
    bool holdHalfLines(std::vector<std::unique_ptr<TcpTestPeer>>* peers, unsigned int count)
    {
        const int before = core_.countLogged("Incoming connection from 192.168.0.1:", 0);
        for (unsigned int i = 0; i < count; ++i) {
            peers->push_back(connectFromUserNetwork(core_));
            if (!peers->back()->isConnected() || !peers->back()->send("GET /SY")) {
                return false;
            }
        }
        return core_.awaitLogged("Incoming connection from 192.168.0.1:",
                                 before + static_cast<int>(count));
    }
};

TEST_F(ConnectionSlotsTest, APeerHoldingEverySlotWithHalfLinesKeepsNeitherThePanelNorOthersOut)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_TRUE(addressUsr0(core_));
    std::vector<std::unique_ptr<TcpTestPeer>> holders;
    ASSERT_TRUE(holdHalfLines(&holders, kNetworkSlots));

    // Every further peer of the network is reset, and logged once for the
    // burst, not for every try.
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<TcpTestPeer> refused = connectFromUserNetwork(core_);
        bool reset = false;
        EXPECT_TRUE(refused->waitForEnd(&reset, kPatienceMs));
        EXPECT_TRUE(reset);
    }
    EXPECT_TRUE(core_.awaitLoggedTimes("Connection on port 6107 from 192.168.0.1:", 1));

    // The front panel's way in: loopback, beside the client connected before.
    Bx3Client panel(core_.connect());
    ASSERT_TRUE(panel.isConnected());
    EXPECT_EQ(panel.ask(kPortRequest), kPortAnswer);
    EXPECT_EQ(client_->ask(kPortRequest), kPortAnswer);
}

TEST_F(ConnectionSlotsTest, TheSettingCapsTheConnectionsOfOneAddress)
{
    writeSetting(core_, "/etc/zarn/bx3-peer-connections", "2\n");
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_TRUE(addressUsr0(core_));
    std::vector<std::unique_ptr<Bx3Client>> controllers;
    for (int i = 0; i < 2; ++i) {
        controllers.push_back(std::make_unique<Bx3Client>(connectFromUserNetwork(core_)));
        EXPECT_EQ(controllers.back()->ask(kPortRequest), kPortAnswer);
    }
    std::unique_ptr<TcpTestPeer> third = connectFromUserNetwork(core_);
    bool reset = false;
    EXPECT_TRUE(third->waitForEnd(&reset, kPatienceMs));
    EXPECT_TRUE(reset);
    EXPECT_TRUE(core_.awaitLogged("refused: its address holds all it may"));
    // Loopback is no address of the network.
    Bx3Client local(core_.connect());
    EXPECT_EQ(local.ask(kPortRequest), kPortAnswer);
}

TEST_F(ConnectionSlotsTest, HalfLinesAreLetGoAfterTheTimeOutAndAListenerIsNot)
{
    writeSetting(core_, "/etc/zarn/bx3-line-timeout", "1\n");
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_TRUE(addressUsr0(core_));
    // A controller of the network that sent whole lines and listens.
    Bx3Client listener(connectFromUserNetwork(core_));
    ASSERT_TRUE(listener.isConnected());
    ASSERT_EQ(listener.ask(std::string("OPEN ") + kLabelNode), std::string("o- ") + kLabelNode);

    std::vector<std::unique_ptr<TcpTestPeer>> holders;
    ASSERT_TRUE(holdHalfLines(&holders, kNetworkSlots - 3));
    // An HTTP request with bare LF line ends, and one that breaks off.
    holders.push_back(connectFromUserNetwork(core_));
    ASSERT_TRUE(holders.back()->send("GET /x HTTP/1.1\nHost: y\n"));
    holders.push_back(connectFromUserNetwork(core_));
    ASSERT_TRUE(holders.back()->send("GET /chat HTTP/1.1\r\nHost: y\r\n"));

    for (auto& holder : holders) {
        EXPECT_TRUE(holder->waitForEnd(nullptr, kPatienceMs));
    }
    EXPECT_TRUE(core_.awaitLogged("let go: a request unfinished after 1000 ms",
                                  static_cast<int>(kNetworkSlots - 1)));

    // The slots serve the next controllers; the listener still hears.
    Bx3Client next(connectFromUserNetwork(core_));
    ASSERT_TRUE(next.isConnected());
    EXPECT_EQ(next.ask(kPortRequest), kPortAnswer);
    EXPECT_EQ(client_->ask(std::string("SET ") + kLabelPath + "=Heard").rfind("pw ", 0), 0u);
    EXPECT_TRUE(listener.isConnected());
    const std::vector<std::string> heard = listener.notifications(1, kPatienceMs);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), std::string("CHG ") + kLabelPath + "=Heard");
}

TEST_F(ConnectionSlotsTest, AFirstLineTooLongForTheBufferIsAnsweredAsBx3)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    const std::string line = "SET " + std::string(kLabelPath) + "=" + std::string(20000, 'x');
    // The answer the same line gets later on a connection.
    ASSERT_TRUE(client_->ask(kPortRequest) == kPortAnswer);
    std::unique_ptr<TcpTestPeer> later = core_.connect();
    ASSERT_TRUE(later->send(std::string(kPortRequest) + "\r\n" + line + "\r\n"));
    const std::string expected = later->receiveUntil("Command too long\r\n", kPatienceMs);
    ASSERT_NE(expected.find("%E009"), std::string::npos) << expected.substr(0, 200);

    std::unique_ptr<TcpTestPeer> first = core_.connect();
    ASSERT_TRUE(first->send(line + "\r\n" + kPortRequest + "\r\n"));
    const std::string answer = first->receiveUntil("Command too long\r\n", kPatienceMs);
    EXPECT_EQ(answer, expected.substr(expected.find("\r\n") + 2));
    EXPECT_EQ(first->receiveUntil("\r\n", kPatienceMs), std::string(kPortAnswer) + "\r\n");
}

TEST_F(ConnectionSlotsTest, AnHttpRequestOver16KiBGetsItsBadRequestBeforeTheClose)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    const std::string label = client_->ask(std::string("GET ") + kLabelPath);
    struct Case
    {
        const char* name;
        std::string request;
    } cases[] = {
        {"long headers",
         "GET /chat HTTP/1.1\r\nHost: y\r\nX-Filler: " + std::string(20000, 'a') + "\r\n\r\n"},
        {"a long address", "POST /" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: y\r\n\r\nSET " +
                               kLabelPath + "=Evil\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TcpTestPeer> browser = core_.connect();
        ASSERT_TRUE(browser->isConnected());
        // The daemon may answer and close before all is sent.
        (void)browser->send(c.request);
        EXPECT_EQ(browser->receiveUntil("\r\n\r\n", kPatienceMs),
                  "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        EXPECT_TRUE(browser->waitForEnd(nullptr, kPatienceMs));
    }
    EXPECT_EQ(client_->ask(std::string("GET ") + kLabelPath), label);
    EXPECT_TRUE(core_.awaitLogged("refused: too long", 2));
}

}  // namespace
