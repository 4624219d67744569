// A controller that sends what it should not: a NUL inside a line, and far
// more requests than the daemon takes in work at a time.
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

// The lines the daemon writes until `count` came, it closes or no more come
// within a reply's patience.
Lines readLines(TcpTestPeer& peer, size_t count, int timeoutMs = Bx3Client::kReplyPatienceMs)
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

// It is read no more while too many of its requests are in work: slowed,
// not dropped, every request runs in its order and is answered.
TEST_F(BadInputTest, AControllerSendingFarMoreThanRunsAtOnceIsSlowedAndAnsweredInFull)
{
    // Far beyond what the daemon takes in work for one controller, sent at
    // once: reads of a stored text, and now and then a change of it (each a
    // write to the database), so that every reply tells where it ran.
    constexpr int kRequests = 2000;
    constexpr int kReadsPerChange = 100;
    const std::string reply = "pw /MANAGEMENT/LABEL.DeviceLabel=v";
    std::string burst;
    Lines expected;
    int value = 0;
    for (int i = 0; i < kRequests; ++i) {
        if (i % kReadsPerChange == 0) {
            value = i + 1;
            burst += "SET /MANAGEMENT/LABEL.DeviceLabel=v" + std::to_string(value) + "\r\n";
        } else {
            burst += "GET /MANAGEMENT/LABEL.DeviceLabel\r\n";
        }
        expected.push_back(reply + std::to_string(value));
    }
    std::unique_ptr<TcpTestPeer> flood = core_.connect();
    ASSERT_TRUE(flood->isConnected());
    ASSERT_TRUE(flood->send(burst));

    // Every reply, in order, and the connection stays.
    const Lines replies = readLines(*flood, kRequests);
    ASSERT_EQ(replies.size(), static_cast<size_t>(kRequests));
    for (size_t i = 0; i < replies.size(); ++i) {
        ASSERT_EQ(replies[i], expected[i]) << "reply " << i;
    }
    ASSERT_TRUE(flood->send("GET /MANAGEMENT/LABEL.DeviceLabel\r\n"));
    EXPECT_EQ(readLines(*flood, 1), Lines{expected.back()});

    // What is stored is the last change.
    EXPECT_EQ(ask("GET /MANAGEMENT/LABEL.DeviceLabel"), expected.back());
    ASSERT_NO_FATAL_FAILURE(restartDaemon());
    EXPECT_EQ(ask("GET /MANAGEMENT/LABEL.DeviceLabel"), expected.back());
}

}  // namespace
