// A peer that sends and does not read is cut off once its unread bytes pass
// the bound, whatever made them: the pongs a WebSocket client's pings earn
// and the debug port's answers count as BX3 replies do, and the daemon
// serves the others meanwhile.
#include "DaemonPeers.h"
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
// The slow reader: 128 KiB a second, far below what even a slow machine's
// daemon answers. Its reads are large ones: a closed window reopens only once
// a segment's worth (64 KiB on loopback) is free, and the daemon's side gives
// up on a connection whose window stayed closed for 3 s (4 KiB every 200 ms
// lost it that way).
constexpr std::size_t kReadEachTime = 128u * 1024u;
constexpr std::chrono::milliseconds kReadEvery{1000};
constexpr const char* kCutOff = "sends faster than it is served: cut off";

class UnreadBytesTest : public DaemonSession
{
protected:
    // Sends `unit` over and over until the daemon drops the peer (or, as it
    // never should, `mostSent` bytes, far beyond what the bound and the
    // kernel's buffers take), reading a little now and then, far slower
    // than the answers come: the window it opens keeps the kernel from
    // giving up on the connection first. The bytes unread that the cut-off
    // line names; 0 when there is none.
    std::size_t floodUntilCutOff(TcpTestPeer& peer, const std::string& unit, std::size_t mostSent)
    {
        std::string burst;
        while (burst.size() < 65536) {
            burst += unit;
        }
        std::atomic<bool> ended{false};
        std::thread slowReader([&] {
            std::vector<char> buffer(kReadEachTime);
            while (!ended.load()) {
                const ssize_t got = ::recv(peer.fd(), buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                    ended.store(true);
                    break;
                }
                std::this_thread::sleep_for(kReadEvery);
            }
        });
        std::size_t sent = 0;
        while (sent < mostSent && !ended.load() && peer.send(burst)) {
            sent += burst.size();
        }
        const int cutOffsBefore = cutOffs_;
        const bool logged = core_.awaitLogged(kCutOff, ++cutOffs_);
        EXPECT_TRUE(logged) << sent << " bytes sent" << lastLines(core_.logLines(), 10);
        // The connection goes with the cut-off.
        EXPECT_TRUE(waitUntil([&] { return ended.load(); }));
        ended.store(true);
        slowReader.join();
        if (!logged) {
            return 0;
        }
        std::vector<std::string> lines;
        for (const std::string& line : core_.logLines()) {
            if (line.find(kCutOff) != std::string::npos) {
                lines.push_back(line);
            }
        }
        std::smatch unread;
        const std::regex counted("with ([0-9]+) bytes unread");
        if (lines.size() <= static_cast<std::size_t>(cutOffsBefore) ||
            !std::regex_search(lines[static_cast<std::size_t>(cutOffsBefore)], unread, counted)) {
            ADD_FAILURE() << "no count in the cut-off line";
            return 0;
        }
        return std::strtoull(unread[1].str().c_str(), nullptr, 10);
    }

    int cutOffs_ = 0;
};

TEST_F(UnreadBytesTest, AClientThatOnlyPingsOrAsksTheDebugPortAndReadsSlowlyIsCutOff)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());

    {
        SCOPED_TRACE("WebSocket pings");
        std::unique_ptr<TcpTestPeer> flood = core_.connect();
        ASSERT_TRUE(flood->isConnected());
        ASSERT_TRUE(flood->send(openingRequest()));
        ASSERT_EQ(flood->receive(static_cast<unsigned int>(std::strlen(kSampleResponse))),
                  kSampleResponse);
        const std::size_t counted = floodUntilCutOff(
            *flood, clientFrame(kPing, std::string(kMaxControlPayload, 'p')), 64u * 1024u * 1024u);
        // No more than the bound and one pong.
        EXPECT_GT(counted, kMaxUnreadBytes);
        EXPECT_LE(counted, kMaxUnreadBytes + kMaxControlPayload + 2);
    }
    {
        SCOPED_TRACE("debug port");
        // Its one slot is free once the server saw the probe's close.
        std::unique_ptr<TcpTestPeer> flood = connectToDebugPortWhenFree(core_);
        ASSERT_TRUE(flood);
        // The slot list: twelve times the bytes of its command.
        const std::size_t counted = floodUntilCutOff(*flood, "{IS}", 8u * 1024u * 1024u);
        EXPECT_GT(counted, kMaxUnreadBytes);
        EXPECT_LE(counted, kMaxUnreadBytes + 256);
    }
    // The other controller was never held up.
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/LABEL.DeviceLabel").rfind("pw ", 0), 0u);
}

}  // namespace
