/*
 * Runs the time-sync sender against a real UDP listener in a private network namespace, with a
 * test clock that moves only when the test sets it. Each run goes the same way: init() opens the
 * socket, processTimeSync() compares the clock with the last mark, and the tests read back both
 * the datagram and the mark. The mark is the clock rounded down to a multiple of 10000 ms, so the
 * schedule does not drift with the moment of sending.
 */
#include "boards/BoardTimeSync.h"

#include "BoardFrame.h"
#include "support/TestNetworkNamespace.h"
#include "support/WaitTimeout.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The control network of a test, with a listener on the boards' time-sync
// port.
class TimeSyncNetwork
{
public:
    TimeSyncNetwork()
    {
        EXPECT_TRUE(control.addLoopbackAddress("172.16.255.254", 16));
        control.runInside([this] {
            // A socket belongs to the namespace it was created in for its whole life. That is why
            // it is opened inside, while receive() can later poll it from the test's own network.
            fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in any{};
            any.sin_family = AF_INET;
            any.sin_addr.s_addr = htonl(INADDR_ANY);
            any.sin_port = htons(BoardTimeSync::kPort);
            EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0);
        });
    }
    ~TimeSyncNetwork() { ::close(fd_); }

    // The next datagram, empty when none comes within the wait.
    Bytes receive(int waitMs = kTestWaitMs)
    {
        pollfd ready{fd_, POLLIN, 0};
        // Zero means the wait ran out and -1 an error; both count as no datagram.
        if (::poll(&ready, 1, waitMs) != 1) {
            return {};
        }
        uint8_t buffer[64];
        const ssize_t length = ::recv(fd_, buffer, sizeof(buffer), 0);
        return length > 0 ? Bytes(buffer, buffer + length) : Bytes{};
    }

    TestNetworkNamespace control;

private:
    int fd_ = -1;
};

TEST(BoardTimeSyncTest, BroadcastsTheClockOncePerTenSecondsInTheControlNetwork)
{
    TimeSyncNetwork network;
    board_frame::TestClock clock(23456);
    BoardTimeSync sync(&clock);
    const std::string before = threadNetwork();
    ASSERT_EQ(sync.init(network.control.getPath()), 0);
    // The socket lives there; the caller stays where it was.
    EXPECT_EQ(threadNetwork(), before);

    sync.processTimeSync();
    EXPECT_EQ(network.receive(), (Bytes{0x01, 0xA0, 0x5B, 0x00, 0x00, 0x00}));
    // 23456 is rounded down to 20000, not kept as the time of sending.
    EXPECT_EQ(sync.getLastMark(), 20000u);

    clock.set(30000);  // exactly 10 s past the mark
    sync.processTimeSync();
    // Exactly 10000 ms past the mark is still too early; 30001 is the first value that sends.
    EXPECT_EQ(network.receive(200), Bytes{});
    clock.set(30001);
    sync.processTimeSync();
    EXPECT_EQ(network.receive(), (Bytes{0x01, 0x31, 0x75, 0x00, 0x00, 0x00}));
    EXPECT_EQ(sync.getLastMark(), 30000u);
}

TEST(BoardTimeSyncTest, AWrappedClockSendsAtOnceAndRestartsTheMark)
{
    TimeSyncNetwork network;
    board_frame::TestClock clock(4294965000u);
    BoardTimeSync sync(&clock);
    ASSERT_EQ(sync.init(network.control.getPath()), 0);
    sync.processTimeSync();
    EXPECT_EQ(network.receive(), (Bytes{0x01, 0x08, 0xF7, 0xFF, 0xFF, 0x00}));
    ASSERT_EQ(sync.getLastMark(), 4294960000u);

    // The clock passed 2^32 between the two calls. Only 7296 ms went by since the last datagram,
    // 2296 before the wrap and 5000 after it, yet one is due.
    clock.set(5000);
    sync.processTimeSync();
    EXPECT_EQ(network.receive(), (Bytes{0x01, 0x88, 0x13, 0x00, 0x00, 0x00}));
    EXPECT_EQ(sync.getLastMark(), 0u);
}

TEST(BoardTimeSyncTest, KeepsItsScheduleWithoutASocket)
{
    board_frame::TestClock clock(12000);
    BoardTimeSync sync(&clock);
    EXPECT_EQ(sync.init("/nonexistent/netns"), -1);
    EXPECT_FALSE(sync.hasSocket());
    // Nothing can be sent here, but the mark still advances from 12000 to 10000 as its rounded
    // value.
    sync.processTimeSync();
    EXPECT_EQ(sync.getLastMark(), 10000u);

    // Without a namespace the socket is the program's own.
    const std::string before = threadNetwork();
    EXPECT_EQ(sync.init(nullptr), 0);
    EXPECT_TRUE(sync.hasSocket());
    EXPECT_EQ(threadNetwork(), before);
}

}  // namespace
