/*
 * Tests TcpListener from opening a port to handing out accepted connections. Most tests open port
 * 0, ask getPort() for the port the kernel picked and connect a TcpTestPeer to it;
 * acceptConnection() then returns a stream that the caller owns, or null. The rest cover a port in
 * use, a descriptor number too high for select() and paths that are no network namespace. Calls of
 * open() with a namespace path run on a thread of their own, since the namespace belongs to the
 * calling thread.
 */
#include "runtime/TcpListener.h"

#include "DatagramReader.h"

#include "runtime/SystemRoot.h"
#include "runtime/TcpStream.h"
#include "support/TcpTestPeer.h"
#include "support/TestNetworkNamespace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace {

// Reads an option whose value is an int. If getsockopt() fails, the test is marked as failed and
// -1 is returned.
int socketOption(int fd, int level, int option)
{
    int value = -1;
    socklen_t length = sizeof value;
    EXPECT_EQ(getsockopt(fd, level, option, &value, &length), 0);
    return value;
}

TEST(TcpListener, AcceptsWithTheDefaultOptionsAndCloseOnExec)
{
    TcpListener listener;
    ASSERT_EQ(listener.open(0, nullptr), 0);
    ASSERT_NE(listener.getPort(), 0);
    EXPECT_TRUE(fcntl(listener.getRawFileDescriptor(), F_GETFD) & FD_CLOEXEC);

    TcpTestPeer peer;
    ASSERT_TRUE(peer.connectTo(listener.getPort()));
    std::unique_ptr<TcpStream> stream(listener.acceptConnection());
    ASSERT_NE(stream, nullptr);
    const int fd = stream->getRawFileDescriptor();
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    // The expected values come from the stream's own table, so an option added there is checked
    // here too. This works for options that the kernel reports back exactly as they were set.
    for (const SocketOption& option : TcpStream::defaultSocketOptions) {
        EXPECT_EQ(socketOption(fd, option.level, option.option), option.value)
            << option.level << "/" << option.option;
    }
    // INADDR_LOOPBACK is in host byte order, so the address is compared in that order.
    EXPECT_EQ(stream->getRemoteAddress()->getAddressInHostOrder(), INADDR_LOOPBACK);

    ASSERT_TRUE(peer.send("hello"));
    char buffer[8] = {};
    EXPECT_EQ(stream->readAll(buffer, 5), 5);
    EXPECT_STREQ(buffer, "hello");
}

TEST(TcpListener, ResetClosesAnAcceptedConnectionWithAReset)
{
    TcpListener listener;
    ASSERT_EQ(listener.open(0, nullptr), 0);
    TcpTestPeer peer;
    ASSERT_TRUE(peer.connectTo(listener.getPort()));
    // The temporary owns the accepted stream, so the connection is gone when this statement ends
    // and the peer can wait for its end.
    TcpListener::reset(std::unique_ptr<TcpStream>(listener.acceptConnection()));
    bool reset = false;
    ASSERT_TRUE(peer.waitForEnd(&reset));
    EXPECT_TRUE(reset);
}

// Takes every descriptor number below FD_SETSIZE, under a raised limit, and
// gives them and the limit back.
class LowDescriptorsTaken
{
public:
    explicit LowDescriptorsTaken(int model)
    {
        // The hard limit must leave 16 numbers past FD_SETSIZE. If it does not, ready_ stays false
        // and nothing has been changed.
        if (getrlimit(RLIMIT_NOFILE, &saved_) != 0 || saved_.rlim_max < FD_SETSIZE + 16) {
            return;
        }
        // Only the soft limit changes. The hard limit is kept, because an unprivileged process
        // could not raise it again.
        const rlimit raised{FD_SETSIZE + 16, saved_.rlim_max};
        if (setrlimit(RLIMIT_NOFILE, &raised) != 0) {
            return;
        }
        raised_ = true;
        for (;;) {
            // F_DUPFD_CLOEXEC with 0 gives the lowest free number, so repeating it fills every gap
            // from the bottom up.
            const int fd = fcntl(model, F_DUPFD_CLOEXEC, 0);
            // The first number at or past FD_SETSIZE shows that all lower ones are in use. It is
            // closed again, so the next descriptor opened gets it. A negative result means that
            // duplicating failed, and ready_ stays false.
            if (fd < 0 || fd >= FD_SETSIZE) {
                if (fd >= 0) {
                    close(fd);
                }
                ready_ = fd >= FD_SETSIZE;
                break;
            }
            taken_.push_back(fd);
        }
    }
    ~LowDescriptorsTaken()
    {
        // Also runs when the constructor stopped halfway, so whatever was taken is given back.
        for (int fd : taken_) {
            close(fd);
        }
        if (raised_) {
            setrlimit(RLIMIT_NOFILE, &saved_);
        }
    }
    bool ready() const { return ready_; }

private:
    rlimit saved_{};
    bool raised_ = false;
    bool ready_ = false;
    std::vector<int> taken_;
};

TEST(TcpListener, ConnectionBeyondTheSelectSetIsClosedAtOnce)
{
    TcpListener listener;
    ASSERT_EQ(listener.open(0, nullptr), 0);
    TcpTestPeer peer;
    ASSERT_TRUE(peer.connectTo(listener.getPort()));
    {
        // Made after the peer has connected, so that only the accept has to do with the high
        // numbers. The block ends its life before the peer waits.
        LowDescriptorsTaken taken(listener.getRawFileDescriptor());
        if (!taken.ready()) {
            GTEST_SKIP() << "the descriptor limit does not reach past FD_SETSIZE";
        }
        // Its number would lie beyond what select() watches: never read.
        std::unique_ptr<TcpStream> stream(listener.acceptConnection());
        EXPECT_EQ(stream, nullptr);
    }
    bool reset = false;
    // Either kind of end will do here, so the value of reset is not checked.
    EXPECT_TRUE(peer.waitForEnd(&reset));
}

TEST(TcpListener, BusyPortFailsWithoutASocket)
{
    TcpListener first;
    ASSERT_EQ(first.open(0, nullptr), 0);
    TcpListener second;
    EXPECT_EQ(second.open(first.getPort(), nullptr), -1);
    // The cause must still be in errno after open() has given up its socket.
    EXPECT_EQ(errno, EADDRINUSE);
    EXPECT_FALSE(second.isValid());
    EXPECT_EQ(second.getPort(), 0);
}

TEST(TcpListener, ListensInsideTheGivenNamespace)
{
    TestNetworkNamespace ns;
    ASSERT_TRUE(ns.isReady());
    TcpListener listener;
    int result = -1;
    // A socket stays in the namespace it was made in, so the listener keeps listening there after
    // this thread has ended.
    runOnOwnThread([&] { result = listener.open(0, ns.getPath()); });
    ASSERT_EQ(result, 0);

    // Not reachable from the namespace the test runs in...
    TcpTestPeer outside;
    EXPECT_FALSE(outside.connectTo(listener.getPort()));
    // ...but from inside the namespace.
    bool connected = false;
    ASSERT_TRUE(ns.runInside([&] {
        TcpTestPeer inside;
        connected = inside.connectTo(listener.getPort());
    }));
    EXPECT_TRUE(connected);
}

TEST(TcpListener, NamespaceThatCannotBeEnteredOpensNothing)
{
    // An ordinary file can be opened like a namespace file, but entering it fails with EINVAL,
    // unlike the missing path with ENOENT.
    const std::string notANamespace = bxr::SystemRoot::resolve("/plain-file");
    FILE* file = fopen(notANamespace.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fclose(file);

    struct Case
    {
        std::string path;
        int expectedErrno;
    } cases[] = {
        {"/nonexistent/netns/user", ENOENT},
        {notANamespace, EINVAL},
        // A namespace of another type must not be entered either.
        {"/proc/self/ns/uts", EINVAL},
    };
    // Opened before the first failure, so that no message is missed; each case then takes one
    // datagram from it.
    DatagramReader syslog(bxr::SystemRoot::resolve("/dev/log"));
    for (const Case& c : cases) {
        TcpListener listener;
        int result = 0;
        int error = 0;
        bool stillHere = false;
        runOnOwnThread([&] {
            result = listener.open(0, c.path.c_str());
            // errno belongs to the thread and the probe below may change it, so it is copied here
            // at once.
            error = errno;
            // The thread stays in the test's namespace: a listener opened
            // afterwards is reachable from the test.
            TcpListener probe;
            TcpTestPeer peer;
            stillHere = probe.open(0, nullptr) == 0 && peer.connectTo(probe.getPort());
        });
        EXPECT_EQ(result, -1) << c.path;
        EXPECT_EQ(error, c.expectedErrno) << c.path;
        EXPECT_FALSE(listener.isValid()) << c.path;
        EXPECT_TRUE(stillHere) << c.path;
        const std::string logged = syslog.receive();
        // Level 3 is an error, logged under the tag TCP; the port in the message is the 0 that was
        // asked for.
        EXPECT_NE(logged.find("3;TCP;"), std::string::npos) << logged;
        EXPECT_NE(logged.find("Cannot enter network namespace " + c.path + " for port 0"),
                  std::string::npos)
            << logged;
    }
}

}  // namespace
