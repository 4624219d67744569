/*
 * Exercises descriptor reads and writes on real pipes and Unix socket pairs, setting single
 * transfers against the looping readAll and writeAll. The cases cover a missing descriptor, a
 * buffer too large for one transfer, end of file and a full non-blocking socket.
 */
#include "runtime/FileDescriptorReadWrite.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace {

struct Pipe
{
    // Both pointers stay null when pipe() fails, so a test asserts on reader before it uses either
    // end.
    Pipe()
    {
        int ends[2];
        if (pipe(ends) == 0) {
            reader = new FileDescriptorReadWrite(ends[0]);
            writer = new FileDescriptorReadWrite(ends[1]);
        }
    }
    ~Pipe()
    {
        delete reader;
        delete writer;
    }
    FileDescriptorReadWrite* reader = nullptr;
    FileDescriptorReadWrite* writer = nullptr;
};

TEST(FileDescriptorReadWrite, PlainReadAndWrite)
{
    Pipe pipe;
    ASSERT_NE(pipe.reader, nullptr);
    EXPECT_EQ(pipe.writer->write("abc", 3), 3);
    char buffer[8] = {};
    EXPECT_EQ(pipe.reader->read(buffer, sizeof(buffer)), 3);
    EXPECT_STREQ(buffer, "abc");
}

TEST(FileDescriptorReadWrite, InvalidDescriptorFailsWithoutACall)
{
    FileDescriptorReadWrite none;
    char buffer[4];
    EXPECT_EQ(none.read(buffer, 4), -1);
    EXPECT_EQ(none.write(buffer, 4), -1);
    EXPECT_EQ(none.readAll(buffer, 4), -1);
    EXPECT_EQ(none.writeAll(buffer, 4), -1);
}

TEST(FileDescriptorReadWrite, LoopsMoveTheWholeBuffer)
{
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    FileDescriptorReadWrite a(ends[0]);
    FileDescriptorReadWrite b(ends[1]);
    // in takes its size from out, so out has to be declared first.
    std::vector<unsigned char> out(64 * 1024), in(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        // Keeps the low byte: index 37 gives 259 - 256 = 3. Varying bytes reveal misplaced data
        // that a constant fill would hide.
        out[i] = static_cast<unsigned char>(i * 7);
    }
    // Larger than one socket buffer: the writer loops while the reader drains.
    std::vector<unsigned char> big(4 * 1024 * 1024, 0x5a);
    int written = 0;
    // Needs its own thread: writeAll blocks once the socket buffer is full, and only the readAll
    // below drains it.
    std::thread writer(
        [&] { written = a.writeAll(big.data(), static_cast<unsigned>(big.size())); });
    std::vector<unsigned char> received(big.size());
    EXPECT_EQ(b.readAll(received.data(), static_cast<unsigned>(received.size())),
              static_cast<int>(big.size()));
    // The join also makes the thread's store to written visible here, so a plain int is enough.
    writer.join();
    EXPECT_EQ(written, static_cast<int>(big.size()));
    EXPECT_EQ(received, big);

    EXPECT_EQ(a.writeAll(out.data(), 0), 0);
    EXPECT_EQ(a.writeAll(out.data(), static_cast<unsigned>(out.size())),
              static_cast<int>(out.size()));
    EXPECT_EQ(b.readAll(in.data(), static_cast<unsigned>(in.size())), static_cast<int>(in.size()));
    EXPECT_EQ(in, out);
}

TEST(FileDescriptorReadWrite, ReadAllStopsAtEndOfFile)
{
    Pipe pipe;
    ASSERT_NE(pipe.reader, nullptr);
    ASSERT_EQ(pipe.writer->write("xyz", 3), 3);
    // With the only write end closed, the reader sees end of file after 3 bytes; otherwise readAll
    // would wait for the other 7.
    pipe.writer->close();
    char buffer[10];
    EXPECT_EQ(pipe.reader->readAll(buffer, sizeof(buffer)), 3);
}

TEST(FileDescriptorReadWrite, WriteAllToAFullNonblockingSocketFails)
{
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    FileDescriptorReadWrite a(ends[0]);
    FileDescriptorReadWrite b(ends[1]);
    ASSERT_EQ(a.makeNonblocking(), 0);
    std::vector<unsigned char> big(8 * 1024 * 1024, 1);
    // Cleared so that the EAGAIN checked below must come from this writeAll.
    errno = 0;
    // Nothing reads from b, so 8 MiB cannot fit. The result is -1 even though some bytes may
    // already be queued, not a partial count.
    EXPECT_EQ(a.writeAll(big.data(), static_cast<unsigned>(big.size())), -1);
    EXPECT_EQ(errno, EAGAIN);
}

}  // namespace
