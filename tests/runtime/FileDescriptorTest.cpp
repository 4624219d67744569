/*
 * Checks who owns a descriptor number: when it is closed, when it is forgotten and when it is let
 * go while still open. fcntl with F_GETFD is the probe, because it fails for a number that is not
 * open. The last cases cover fd_set membership and non-blocking mode.
 */
#include "runtime/FileDescriptor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A descriptor number that nothing in this process holds.
int unusedNumber()
{
    // The kernel hands out the lowest free number, so high ones are normally unused. If all
    // hundred are taken the result is -1, which the caller asserts against.
    for (int fd = 900; fd < 1000; ++fd) {
        if (fcntl(fd, F_GETFD) < 0) {
            return fd;
        }
    }
    return -1;
}

TEST(FileDescriptor, CloseIsFinalAndHarmlessTwice)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ::close(pipeEnds[1]);
    FileDescriptor descriptor(pipeEnds[0]);
    EXPECT_TRUE(descriptor.isValid());
    EXPECT_EQ(descriptor.close(), 0);
    EXPECT_FALSE(descriptor.isValid());
    EXPECT_EQ(fcntl(pipeEnds[0], F_GETFD), -1);
    // Closing again is a success that does nothing, as is closing an object that never held a
    // number.
    EXPECT_EQ(descriptor.close(), 0);

    FileDescriptor invalid;
    EXPECT_EQ(invalid.close(), 0);
}

// close(2) releases the number even when it reports an error; closing it
// again could close a descriptor another thread has opened meanwhile.
TEST(FileDescriptor, FailedCloseStillForgetsTheNumber)
{
    const int fd = unusedNumber();
    ASSERT_GE(fd, 0);
    FileDescriptor descriptor(fd);
    EXPECT_EQ(descriptor.close(), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(descriptor.isValid());
    EXPECT_EQ(descriptor.close(), 0);
}

TEST(FileDescriptor, DestructorClosesAndSetToInvalidDoesNot)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    {
        FileDescriptor reader(pipeEnds[0]);
        FileDescriptor writer(pipeEnds[1]);
        // Gives up the number without closing it, so the write end outlives the object and the
        // test has to close it itself.
        writer.setToInvalid();
    }
    EXPECT_EQ(fcntl(pipeEnds[0], F_GETFD), -1);
    EXPECT_GE(fcntl(pipeEnds[1], F_GETFD), 0);
    ::close(pipeEnds[1]);
}

TEST(FileDescriptor, FdSetOperations)
{
    fd_set set;
    FD_ZERO(&set);
    // A duplicate of standard input gives a valid number that the destructor can close without
    // closing 0.
    FileDescriptor descriptor(dup(0));
    ASSERT_TRUE(descriptor.isValid());
    EXPECT_EQ(descriptor.fdSet(&set), 0);
    EXPECT_TRUE(descriptor.fdIsSet(&set));
    EXPECT_EQ(descriptor.fdClear(&set), 0);
    EXPECT_FALSE(descriptor.fdIsSet(&set));

    // Refused without touching the set: an invalid number, and one that an
    // fd_set cannot hold.
    for (int fd : {-1, FD_SETSIZE, FD_SETSIZE + 100}) {
        FileDescriptor outside(fd);
        FD_ZERO(&set);
        EXPECT_EQ(outside.fdSet(&set), -1) << fd;
        EXPECT_EQ(outside.fdClear(&set), -1) << fd;
        EXPECT_FALSE(outside.fdIsSet(&set)) << fd;
        // The test never opened these numbers, so they are dropped before the destructor could try
        // to close them.
        outside.setToInvalid();
    }
}

TEST(FileDescriptor, MakeNonblocking)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    FileDescriptor reader(pipeEnds[0]);
    FileDescriptor writer(pipeEnds[1]);
    EXPECT_EQ(reader.makeNonblocking(), 0);
    EXPECT_TRUE(fcntl(pipeEnds[0], F_GETFL) & O_NONBLOCK);
    EXPECT_EQ(FileDescriptor().makeNonblocking(), -1);
}

}  // namespace
