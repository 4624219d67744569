// A peer that sends and does not read is cut off once its unread bytes pass
// the bound, whatever made them: the pongs a WebSocket client's pings
// earn count as replies do, and the daemon serves the others meanwhile.
#include "DaemonSession.h"
#include "protocol/WebSocketTestFrames.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using websocket_test::clientFrame;
using websocket_test::kSampleResponse;
using websocket_test::openingRequest;

constexpr uint8_t kPing = 9;
// The bound of the coordinator, and the most a control frame carries.
constexpr std::size_t kMaxUnreadBytes = 4u * 1024u * 1024u;
constexpr std::size_t kMaxControlPayload = 125;
// Far beyond the bound and what the kernel holds for the peer: a daemon
// that never cuts it off lets the test end.
constexpr std::size_t kMostSent = 64u * 1024u * 1024u;
constexpr std::size_t kReadEachTime = 128u * 1024u;
constexpr std::chrono::milliseconds kReadEvery{200};

class UnreadBytesTest : public DaemonSession
{
};

TEST_F(UnreadBytesTest, AWebSocketClientThatOnlyPingsAndReadsSlowlyIsCutOff)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    std::unique_ptr<TcpTestPeer> flood = core_.connect();
    ASSERT_TRUE(flood->isConnected());
    ASSERT_TRUE(flood->send(openingRequest()));
    ASSERT_EQ(flood->receive(static_cast<unsigned int>(std::strlen(kSampleResponse))),
              kSampleResponse);

    std::string pings;
    const std::string ping = clientFrame(kPing, std::string(kMaxControlPayload, 'p'));
    while (pings.size() < 65536) {
        pings += ping;
    }
    // It reads a little now and then, far slower than pongs come: the
    // window it opens keeps the kernel from giving up on the connection
    // first, and what it took is behind the daemon's unsent bytes.
    std::atomic<bool> ended{false};
    std::thread slowReader([&] {
        std::vector<char> buffer(kReadEachTime);
        while (!ended.load()) {
            const ssize_t got = ::recv(flood->fd(), buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                ended.store(true);
                break;
            }
            std::this_thread::sleep_for(kReadEvery);
        }
    });
    const std::string cutOff = "sends faster than it is served: cut off";
    std::size_t sent = 0;
    while (sent < kMostSent && !ended.load() && flood->send(pings)) {
        sent += pings.size();
    }
    ASSERT_TRUE(core_.awaitLogged(cutOff))
        << sent << " bytes of pings sent" << lastLines(core_.logLines(), 10);

    // Cut off with no more than the bound and one pong unread.
    std::string line;
    for (const std::string& logged : core_.logLines()) {
        if (logged.find(cutOff) != std::string::npos) {
            line = logged;
        }
    }
    std::smatch unread;
    ASSERT_TRUE(std::regex_search(line, unread, std::regex("with ([0-9]+) bytes unread"))) << line;
    const std::size_t counted = std::strtoull(unread[1].str().c_str(), nullptr, 10);
    EXPECT_GT(counted, kMaxUnreadBytes);
    EXPECT_LE(counted, kMaxUnreadBytes + kMaxControlPayload + 2);

    EXPECT_TRUE(waitUntil([&] { return ended.load(); }));
    ended.store(true);
    slowReader.join();
    // The other controller was never held up.
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/LABEL.DeviceLabel").rfind("pw ", 0), 0u);
}

}  // namespace
