// A controller that sends what it should not: a NUL inside a line, and far
// more requests than the daemon executes meanwhile.
#include "Bx3Client.h"
#include "CoreProcess.h"
#include "CoreSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// The lines the daemon writes until `count` came, it closes or the time is up.
Lines readLines(TcpTestPeer& peer, size_t count, int timeoutMs = 10000)
{
    Lines lines;
    std::string text;
    while (lines.size() < count) {
        const std::string more = peer.receiveUntil("\r\n", timeoutMs);
        if (more.empty()) {
            break;
        }
        text += more;
        for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n")) {
            lines.push_back(text.substr(0, end));
            text.erase(0, end + 2);
        }
    }
    return lines;
}

class BadInputTest : public CoreSession
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startDaemon()); }
};

TEST_F(BadInputTest, ALineHoldingANulIsRefusedAndTheNextLineIsARequestOfItsOwn)
{
    const std::string before = ask("GET /MANAGEMENT/SERIAL.Text");
    std::unique_ptr<TcpTestPeer> raw = core_.connect();
    ASSERT_TRUE(raw->isConnected());
    ASSERT_TRUE(raw->send("SET /MANAGEMENT/SERIAL.Text=ab\0cd\r\n"s));
    ASSERT_TRUE(raw->send("GET /SYS.GitHash\r\n"));

    const Lines replies = readLines(*raw, 2);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0], "-E SET /MANAGEMENT/SERIAL.Text=ab %E001: Syntax error");
    EXPECT_EQ(replies[1].rfind("pr /SYS.GitHash=", 0), 0u) << replies[1];
    EXPECT_EQ(ask("GET /MANAGEMENT/SERIAL.Text"), before);
}

TEST_F(BadInputTest, AFloodingControllerIsCutOffAndNothingRunsThatWasNotAnswered)
{
    // Far beyond what the daemon queues for one controller, sent at once:
    // stored values that persist, each of them told apart.
    constexpr int kRequests = 2000;
    const std::string reply = "pw /MANAGEMENT/LABEL.DeviceLabel=v";
    std::string burst;
    for (int i = 1; i <= kRequests; ++i) {
        burst += "SET /MANAGEMENT/LABEL.DeviceLabel=v" + std::to_string(i) + "\r\n";
    }
    std::unique_ptr<TcpTestPeer> flood = core_.connect();
    ASSERT_TRUE(flood->isConnected());
    // The daemon may close before the last bytes are sent.
    flood->send(burst);

    // The replies of what ran, in order, and then the end of the connection.
    const Lines replies = readLines(*flood, kRequests, 30000);
    ASSERT_FALSE(replies.empty());
    ASSERT_LT(replies.size(), static_cast<size_t>(kRequests)) << "the controller was not cut off";
    for (size_t i = 0; i < replies.size(); ++i) {
        ASSERT_EQ(replies[i], reply + std::to_string(i + 1));
    }
    EXPECT_TRUE(flood->waitForEnd(nullptr, 10000));

    // What is stored is the last request answered: nothing ran unanswered.
    const std::string& last = replies.back();
    EXPECT_EQ(ask("GET /MANAGEMENT/LABEL.DeviceLabel"), last);
    ASSERT_NO_FATAL_FAILURE(restartDaemon());
    EXPECT_EQ(ask("GET /MANAGEMENT/LABEL.DeviceLabel"), last);
}

}  // namespace
