/*
 * Checks that logging through a SyslogSocket survives a reader that is missing, restarted or
 * stuck. SystemLog writes its lines to the socket, and a DatagramReader at the same path plays the
 * system's log. Messages may get lost while nobody can take them, but later ones must arrive
 * without any repair by the caller.
 */
#include "runtime/SyslogSocket.h"

#include "DatagramReader.h"
#include "runtime/SystemLog.h"
#include "runtime/SystemRoot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace {

class SyslogSocketTest : public ::testing::Test
{
protected:
    // Resolved under the system root, where the tests place their own reader.
    std::string path_ = bxr::SystemRoot::resolve("/dev/log");
};

TEST_F(SyslogSocketTest, AMissingReaderLosesMessagesWithoutHarm)
{
    SyslogSocket socket;
    EXPECT_EQ(-1, socket.connect(path_.c_str()));
    // A failed connect leaves the socket usable, so later writes can try again.
    EXPECT_TRUE(socket.isValid());
    SystemLog log(&socket, "n", SystemLog::kFacilityLocal0);
    log.log(Log::Error, "T", 0, "nobody listens");
    EXPECT_EQ(-1, socket.write("x", 1));

    // A reader that appears later gets the next message.
    DatagramReader reader(path_);
    log.log(Log::Error, "T", 0, "now heard");
    EXPECT_NE(std::string::npos, reader.receive().find("now heard"));
}

TEST_F(SyslogSocketTest, ARestartedReaderIsFoundAgain)
{
    SyslogSocket socket;
    SystemLog log(&socket, "n", SystemLog::kFacilityLocal0);
    {
        DatagramReader first(path_);
        ASSERT_EQ(0, socket.connect(path_.c_str()));
        log.log(Log::Notice, "T", 0, "one");
        EXPECT_NE(std::string::npos, first.receive().find("one"));
    }
    // This message is lost and not kept for later: the second reader's first message is "two".
    log.log(Log::Notice, "T", 0, "while down");
    DatagramReader second(path_);
    log.log(Log::Notice, "T", 0, "two");
    log.log(Log::Notice, "T", 0, "three");
    EXPECT_NE(std::string::npos, second.receive().find("two"));
    EXPECT_NE(std::string::npos, second.receive().find("three"));
}

TEST_F(SyslogSocketTest, AReaderThatStopsReadingNeverBlocksTheLogger)
{
    DatagramReader reader(path_);
    SyslogSocket socket;
    ASSERT_EQ(0, socket.connect(path_.c_str()));
    SystemLog log(&socket, "n", SystemLog::kFacilityLocal0);
    // Far more than a datagram queue holds; a blocking send would hang here.
    for (int i = 0; i < 5000; ++i) {
        log.log(Log::Notice, "T", 0, "message %d", i);
    }
    // Cleared so that the value checked below comes from this write, which finds the queue still
    // full.
    errno = 0;
    EXPECT_EQ(-1, socket.write("x", 1));
    EXPECT_EQ(EAGAIN, errno);
    // Emptying the queue makes room, and the next message gets through.
    EXPECT_GT(reader.drain(), 0);
    log.log(Log::Notice, "T", 0, "after the jam");
    EXPECT_NE(std::string::npos, reader.receive().find("after the jam"));
}

// The system's limit at `path` (a /proc/sys file); 0 when unreadable.
long systemLimit(const char* path)
{
    long value = 0;
    // A failed read leaves 0, which is below both limits asked for, so the test is skipped.
    std::ifstream(path) >> value;
    return value;
}

TEST_F(SyslogSocketTest, ABurstWhileTheReaderIsBusyIsKeptWhole)
{
    constexpr int kBurst = 1000;
    if (systemLimit("/proc/sys/net/unix/max_dgram_qlen") < kBurst ||
        systemLimit("/proc/sys/net/core/wmem_max") < SyslogSocket::kSendBufferBytes) {
        GTEST_SKIP() << "this system's datagram limits hold fewer lines";
    }
    DatagramReader reader(path_);
    SyslogSocket socket;
    ASSERT_EQ(0, socket.connect(path_.c_str()));
    SystemLog log(&socket, "n", SystemLog::kFacilityLocal0);
    for (int i = 0; i < kBurst; ++i) {
        log.log(Log::Notice, "T", 0, "a board's line %d of a burst", i);
    }
    // Nothing was read during the burst, so the queue must have held all 1000 lines.
    EXPECT_EQ(reader.drain(), kBurst);
}

}  // namespace
