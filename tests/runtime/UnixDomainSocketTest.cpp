/*
 * Connects a datagram socket to a reader bound inside the sandboxed system root and checks that
 * each write arrives as its own message. It also covers a connect that fails and is repeated, and
 * a path too long for a socket address.
 */
#include "runtime/UnixDomainSocket.h"

#include "DatagramReader.h"
#include "runtime/SystemRoot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

TEST(UnixDomainSocket, SendsDatagramsToTheConnectedPath)
{
    DatagramReader reader(bxr::SystemRoot::resolve("/run/peer"));
    UnixDomainSocket socket;
    ASSERT_EQ(0, socket.connect(reader.path().c_str()));
    EXPECT_EQ(5, socket.write("hello", 5));
    EXPECT_EQ(3, socket.write("abc", 3));
    EXPECT_EQ("hello", reader.receive());
    EXPECT_EQ("abc", reader.receive());
}

TEST(UnixDomainSocket, AFailedConnectKeepsTheSocketAndAnotherConnectReusesIt)
{
    UnixDomainSocket socket;
    // Cleared so that a stale ENOENT cannot pass for the one from connect.
    errno = 0;
    EXPECT_EQ(-1, socket.connect(bxr::SystemRoot::resolve("/run/nobody").c_str()));
    EXPECT_EQ(ENOENT, errno);
    ASSERT_TRUE(socket.isValid());
    int fd = socket.getRawFileDescriptor();

    DatagramReader reader(bxr::SystemRoot::resolve("/run/peer"));
    EXPECT_EQ(0, socket.connect(reader.path().c_str()));
    EXPECT_EQ(fd, socket.getRawFileDescriptor());
    EXPECT_EQ(1, socket.write("x", 1));
    EXPECT_EQ("x", reader.receive());
}

TEST(UnixDomainSocket, ALongPathIsCutTo107Characters)
{
    std::string dir = bxr::SystemRoot::resolve("/run");
    // Fills the path up to the limit: a dir of 20 characters takes 1 slash and 86 times 'p', 107
    // in all.
    std::string prefix =
        dir + "/" + std::string(UnixDomainSocket::kMaxPathLength - dir.size() - 1, 'p');
    ASSERT_EQ(107u, prefix.size());
    DatagramReader reader(prefix);
    UnixDomainSocket socket;
    // Adds 93 times 'q'. The reader is bound to the first 107 characters, so connect finds it only
    // if the rest is cut.
    std::string longPath = prefix + std::string(200 - prefix.size(), 'q');
    ASSERT_EQ(0, socket.connect(longPath.c_str()));
    EXPECT_EQ(2, socket.write("ok", 2));
    EXPECT_EQ("ok", reader.receive());
}

}  // namespace
