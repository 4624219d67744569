#include "runtime/TcpStream.h"

#include "runtime/TcpListener.h"
#include "support/TcpTestPeer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

// An accepted stream and the test's own end of the connection.
struct Connection
{
    TcpListener listener;
    TcpTestPeer peer;
    std::unique_ptr<TcpStream> stream;

    Connection()
    {
        EXPECT_EQ(listener.open(0, nullptr), 0);
        EXPECT_TRUE(peer.connectTo(listener.getPort()));
        stream.reset(listener.acceptConnection());
        EXPECT_NE(stream, nullptr);
    }
};

TEST(TcpStream, ReportsWaitingDataAndAPeerThatClosed)
{
    Connection c;
    EXPECT_EQ(c.stream->getAvailableDataLength(), 0u);
    EXPECT_FALSE(c.stream->isClosed());
    EXPECT_FALSE(c.stream->hasError());

    ASSERT_TRUE(c.peer.send("0123456789"));
    EXPECT_TRUE(waitUntil([&] { return c.stream->getAvailableDataLength() == 10; }));

    // A half-close counts as closed, with the data still readable.
    c.peer.shutdownWrite();
    // The kernel takes a moment to move the connection into CLOSE_WAIT.
    EXPECT_TRUE(waitUntil([&] { return c.stream->isClosed(); }));
    char buffer[16];
    EXPECT_EQ(c.stream->readAll(buffer, 10), 10);
}

// A closed side is no end: only a reset is, which a write to a peer that
// closed its socket brings back.
TEST(TcpStream, IsOverOnlyOnceThePeerResets)
{
    Connection c;
    c.peer.close();
    EXPECT_TRUE(waitUntil([&] { return c.stream->isClosed(); }));
    EXPECT_FALSE(c.stream->isOver());
    EXPECT_EQ(c.stream->writeAll("x", 1), 1);
    EXPECT_TRUE(waitUntil([&] { return c.stream->isOver(); }));
}

TEST(TcpStream, InvalidStreamIsClosedAndEmpty)
{
    TcpStream stream(-1, nullptr);
    EXPECT_TRUE(stream.isClosed());
    EXPECT_TRUE(stream.isOver());
    EXPECT_TRUE(stream.hasError());
    EXPECT_EQ(stream.getAvailableDataLength(), 0u);
    EXPECT_EQ(stream.init(), -1);
}

TEST(TcpStream, NoLingerResetsOnClose)
{
    Connection c;
    ASSERT_EQ(c.stream->setNoLingerSocketOption(), 0);
    c.stream.reset();
    bool reset = false;
    ASSERT_TRUE(c.peer.waitForEnd(&reset));
    EXPECT_TRUE(reset);
}

TEST(TcpStream, DefaultOptionsStopAtTheFirstFailure)
{
    // A datagram socket takes the socket-level options but no TCP option.
    TcpStream stream(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0), nullptr);
    ASSERT_TRUE(stream.isValid());
    EXPECT_EQ(stream.setDefaultSocketOptions(), -1);
    int value = 0;
    socklen_t length = sizeof value;
    ASSERT_EQ(getsockopt(stream.getRawFileDescriptor(), SOL_SOCKET, SO_KEEPALIVE, &value, &length),
              0);
    EXPECT_EQ(value, 1);
}

}  // namespace
