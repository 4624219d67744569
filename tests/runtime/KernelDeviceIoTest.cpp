#include "runtime/hw/KernelDeviceIo.h"

#include "runtime/SystemRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace {

// While the root is a sandbox, only inert nodes and files may be opened
// outside it; a path into the sandbox is fine, a link out of it is not.
TEST(KernelDeviceIo, SandboxKeepsHostDeviceNodesOut)
{
    bxr::KernelDeviceIo& io = bxr::KernelDeviceIo::getInstance();
    const std::string root = bxr::SystemRoot::get();
    ASSERT_NE(root, "/");

    const std::string inside = root + "/kernel-io-file";
    std::ofstream(inside) << "x";
    int fd = io.open(inside.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(io.close(fd), 0);

    fd = io.open("/dev/null", O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    io.close(fd);

    struct stat info;
    // The controlling terminal node exists on every Linux host and is no inert node.
    if (::stat("/dev/tty", &info) != 0 || !S_ISCHR(info.st_mode)) {
        GTEST_SKIP() << "no /dev/tty";
    }
    errno = 0;
    EXPECT_EQ(io.open("/dev/tty", O_RDWR | O_CLOEXEC), -1);
    EXPECT_EQ(errno, EACCES);

    const std::string link = root + "/kernel-io-link";
    ASSERT_EQ(::symlink("/dev/tty", link.c_str()), 0);
    errno = 0;
    EXPECT_EQ(io.open(link.c_str(), O_RDWR | O_CLOEXEC), -1);
    EXPECT_EQ(errno, EACCES);

    errno = 0;
    EXPECT_EQ(io.open((root + "/dev/i2c-2").c_str(), O_RDWR | O_CLOEXEC), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(KernelDeviceIo, OnTheDeviceEveryPathIsAllowed)
{
    const std::string saved = bxr::SystemRoot::get();
    bxr::SystemRoot::set("/");
    // Only the check: nothing is opened here.
    const bool allowed = bxr::KernelDeviceIo::isAllowed("/dev/tty");
    bxr::SystemRoot::set(saved);
    EXPECT_TRUE(allowed);
}

}  // namespace
