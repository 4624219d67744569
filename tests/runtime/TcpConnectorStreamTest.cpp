/*
 * Tests outgoing connections in the two steps of TcpConnectorStream: init() makes the socket,
 * inside a network namespace if a path is given, and connect() then reaches the target. Where a
 * peer is needed, it is a TcpListener on loopback with a port picked by the kernel. Streams with a
 * namespace path run on a thread of their own, since the network namespace is a property of the
 * thread.
 */
#include "runtime/TcpConnectorStream.h"

#include "DatagramReader.h"
#include "runtime/SystemRoot.h"

#include "runtime/TcpListener.h"
#include "support/TestNetworkNamespace.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

namespace {

TEST(TcpConnectorStream, ConnectsCloseOnExecWithTheDefaultOptions)
{
    TcpListener listener;
    ASSERT_EQ(listener.open(0, nullptr), 0);
    SocketAddress target("127.0.0.1", listener.getPort());
    TcpConnectorStream stream(&target, nullptr);
    // The constructor only takes the target; there is no descriptor before init().
    EXPECT_FALSE(stream.isValid());
    ASSERT_EQ(stream.init(), 0);
    // Programs the daemon starts must not inherit a board connection.
    EXPECT_TRUE(fcntl(stream.getRawFileDescriptor(), F_GETFD) & FD_CLOEXEC);
    ASSERT_EQ(stream.connect(), 0);
    EXPECT_EQ(stream.getRemoteAddress()->getPort(), listener.getPort());

    std::unique_ptr<TcpStream> accepted(listener.acceptConnection());
    ASSERT_NE(accepted, nullptr);
    ASSERT_EQ(stream.writeAll("board", 5), 5);
    char buffer[8] = {};
    EXPECT_EQ(accepted->readAll(buffer, 5), 5);
    EXPECT_STREQ(buffer, "board");
}

TEST(TcpConnectorStream, RefusedConnectionFails)
{
    TcpListener listener;
    ASSERT_EQ(listener.open(0, nullptr), 0);
    SocketAddress target("127.0.0.1", listener.getPort());
    // The listener was opened only to learn a port number; once it is closed, loopback refuses
    // connections to that port.
    listener.close();
    TcpConnectorStream stream(&target, nullptr);
    ASSERT_EQ(stream.init(), 0);
    EXPECT_EQ(stream.connect(), -1);
    EXPECT_EQ(errno, ECONNREFUSED);
}

TEST(TcpConnectorStream, ConnectsFromInsideTheGivenNamespace)
{
    TestNetworkNamespace ns;
    ASSERT_TRUE(ns.isReady());
    TcpListener inside;
    ASSERT_TRUE(ns.runInside([&] { ASSERT_EQ(inside.open(0, nullptr), 0); }));
    SocketAddress target("127.0.0.1", inside.getPort());

    // Stays -1 when init() fails, so the check below covers both steps.
    int connected = -1;
    runOnOwnThread([&] {
        TcpConnectorStream stream(&target, ns.getPath());
        if (stream.init() == 0) {
            connected = stream.connect();
        }
    });
    EXPECT_EQ(connected, 0);

    // From the test's own namespace the port is closed.
    TcpConnectorStream outside(&target, nullptr);
    // init() succeeds here because a socket needs no reachable peer; only connect() can tell the
    // namespaces apart.
    ASSERT_EQ(outside.init(), 0);
    EXPECT_EQ(outside.connect(), -1);
}

TEST(TcpConnectorStream, NamespaceThatCannotBeEnteredMakesNoSocket)
{
    // Must be open before the first init(), whose failure is logged at this path.
    DatagramReader syslog(bxr::SystemRoot::resolve("/dev/log"));
    SocketAddress target("127.0.0.1", 6107);
    // The first path does not exist; the second does, but names a UTS namespace and not a network
    // one.
    for (const char* path : {"/nonexistent/netns/ctrl", "/proc/self/ns/uts"}) {
        // Both start at the values the checks reject, so they pass only if the thread really set
        // them.
        int result = 0;
        bool valid = true;
        runOnOwnThread([&] {
            TcpConnectorStream stream(&target, path);
            result = stream.init();
            valid = stream.isValid();
        });
        EXPECT_EQ(result, -1) << path;
        EXPECT_FALSE(valid) << path;
        const std::string logged = syslog.receive();
        EXPECT_NE(logged.find(std::string("Cannot enter network namespace ") + path),
                  std::string::npos)
            << logged;
    }
}

}  // namespace
