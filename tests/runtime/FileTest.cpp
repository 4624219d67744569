/*
 * Runs the file wrapper against real files in the sandbox directory, from opening and creating
 * through seeking, truncating and syncing to permission bits. Failures show as -1, both for an
 * operation the open mode forbids and for a file that was never opened.
 */
#include "SandboxPath.h"

#include "runtime/File.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace {

TEST(File, CreateWriteSeekAndRead)
{
    const std::string path = sandboxPath("file-basic");
    // Starts without a file, so content left by an earlier run cannot affect the sizes checked
    // below.
    std::remove(path.c_str());
    File file;
    ASSERT_EQ(file.open(path.c_str(), ReadWrite), 0);
    EXPECT_EQ(file.writeAll("hello world", 11), 11);
    EXPECT_EQ(file.getSize(), 11);
    // Offset 6 lies just past "hello ", so five bytes give "world"; the zero-filled buffer
    // supplies the terminator.
    EXPECT_EQ(file.seek(6), 6);
    char buffer[8] = {};
    EXPECT_EQ(file.read(buffer, 5), 5);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(file.truncate(5), 0);
    EXPECT_EQ(file.getSize(), 5);
    EXPECT_EQ(file.syncToStorage(), 0);

    // FD_CLOEXEC keeps the descriptor from leaking into programs started with exec.
    int flags = fcntl(file.getRawFileDescriptor(), F_GETFD);
    EXPECT_TRUE(flags & FD_CLOEXEC);
}

TEST(File, OpenModes)
{
    const std::string missing = sandboxPath("file-missing");
    std::remove(missing.c_str());
    File reader;
    EXPECT_EQ(reader.open(missing.c_str(), ReadOnly), -1);
    EXPECT_FALSE(reader.isValid());

    File writer;
    // Unlike ReadOnly above, WriteOnly creates the missing file.
    ASSERT_EQ(writer.open(missing.c_str(), WriteOnly), 0);
    EXPECT_EQ(writer.write("x", 1), 1);
    char c;
    EXPECT_EQ(writer.read(&c, 1), -1);

    // The failed open left reader invalid, so the same object can be opened now.
    ASSERT_EQ(reader.open(missing.c_str(), ReadOnly), 0);
    EXPECT_EQ(reader.write("y", 1), -1);
    EXPECT_EQ(reader.read(&c, 1), 1);
    EXPECT_EQ(c, 'x');
}

TEST(File, OpenAgainKeepsTheFirstDescriptor)
{
    const std::string first = sandboxPath("file-first");
    const std::string second = sandboxPath("file-second");
    File file;
    ASSERT_EQ(file.open(first.c_str(), ReadWrite), 0);
    const int fd = file.getRawFileDescriptor();
    // Reports success but ignores the new path, since a descriptor is already held; the stat below
    // shows that the second file was not created.
    EXPECT_EQ(file.open(second.c_str(), ReadWrite), 0);
    EXPECT_EQ(file.getRawFileDescriptor(), fd);
    struct stat status
    {
    };
    EXPECT_NE(stat(second.c_str(), &status), 0);
}

TEST(File, PermissionBits)
{
    const std::string path = sandboxPath("file-mode");
    File file;
    ASSERT_EQ(file.open(path.c_str(), ReadWrite), 0);
    // The argument may carry the regular-file type bit 0100000, as st_mode does; getChmod returns
    // just the permission part, 0644.
    EXPECT_EQ(file.setChmod(0100644), 0);
    unsigned int mode = 0;
    EXPECT_EQ(file.getChmod(&mode), 0);
    EXPECT_EQ(mode, 0644u);
    EXPECT_EQ(file.setChmod(0600), 0);
    EXPECT_EQ(file.getChmod(&mode), 0);
    EXPECT_EQ(mode, 0600u);
}

TEST(File, UnopenedFileReportsBadDescriptor)
{
    File file;
    unsigned int mode = 0;
    EXPECT_EQ(file.getSize(), -1);
    EXPECT_EQ(file.getChmod(&mode), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(file.seek(0), -1);
    EXPECT_EQ(file.syncToStorage(), -1);
}

}  // namespace
