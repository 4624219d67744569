/*
 * Checks the directory tree that stands in for the device's file system: the paths it lays out,
 * the programs that log their runs instead of acting, and the links that name network namespaces.
 * The tests use the chassis fixture as it is, so a sandbox already stands under root_ and
 * SystemRoot points to it when a test begins. From there they call the Sandbox functions again on
 * the same root and look at what changed on disk and what did not.
 */
#include "sim/Sandbox.h"

#include "ChassisFixture.h"

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

using ::testing::Contains;

using SandboxTest = ChassisFixture;

// Returns the whole file. One that cannot be opened gives an empty string, which then fails the
// caller's comparison.
std::string contentOf(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(SandboxTest, LaysOutTheSystemPathsAndPointsTheRootAtThem)
{
    EXPECT_EQ(bxr::SystemRoot::get(), root_);
    for (const char* path : {"/proc/cmdline", "/sys/class/thermal/thermal_zone0/temp",
                             "/sys/bus/soc/devices/soc0/unique_id", "/mnt/config",
                             "/var/ioBoardFirmwares", "/etc/lighttpd", "/dev"}) {
        struct stat info;
        EXPECT_EQ(::stat(bxr::SystemRoot::resolve(path).c_str(), &info), 0) << path;
    }
    // A bare "console": the simulated serial line serves BX3.
    EXPECT_EQ(contentOf(root_ + "/proc/cmdline").rfind("console ", 0), 0u);
}

TEST_F(SandboxTest, StandInProgramsRecordTheirRunsInTheLog)
{
    // The list ends with a null pointer; every program in it has to exist and be executable.
    for (const char* const* program = sim::Sandbox::programs(); *program != nullptr; ++program) {
        EXPECT_EQ(::access(bxr::SystemRoot::resolve(*program).c_str(), X_OK), 0) << *program;
    }
    // The shell strips the quotes and passes "two words" as one argument. The log joins the
    // arguments with spaces, so that border is not visible in the line expected below.
    const std::string command =
        bxr::SystemRoot::resolve("/usr/bin/systemctl") + " restart core 'two words'";
    markLog();
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_THAT(newLines(), Contains("run /usr/bin/systemctl restart core two words"));
    EXPECT_EQ(sim::Sandbox::runLine("/usr/bin/systemctl", "restart core"),
              "run /usr/bin/systemctl restart core");
}

TEST_F(SandboxTest, KeepsWhatARunLeftBehindAndRefusesUnsafeDirectories)
{
    {
        // The temporary stream is destroyed at the end of the statement, which writes the line out
        // before layOut runs again.
        std::ofstream(root_ + "/proc/cmdline") << "console\n";
    }
    ASSERT_TRUE(sim::Sandbox::layOut(root_));
    EXPECT_EQ(contentOf(root_ + "/proc/cmdline"), "console\n");

    // A relative path and one with a single quote in it are both refused, and the root in use
    // stays as it was.
    EXPECT_FALSE(sim::Sandbox::layOut("relative/dir"));
    EXPECT_FALSE(sim::Sandbox::layOut(root_ + "/it's"));
    EXPECT_EQ(bxr::SystemRoot::get(), root_);

    ASSERT_TRUE(sim::Sandbox::setProgram(root_, "/bin/hostname", "echo zarn\n"));
    EXPECT_NE(contentOf(root_ + "/bin/hostname").find("echo zarn"), std::string::npos);
}

TEST_F(SandboxTest, NamesANetworkNamespaceAsTheDevicesSystemDoes)
{
    const std::string link = root_ + "/var/run/netns/ctrl";
    ASSERT_TRUE(sim::Sandbox::nameNetworkNamespace(root_, "ctrl", "/proc/self/ns/net"));
    EXPECT_EQ(std::filesystem::read_symlink(link), "/proc/self/ns/net");
    // Another namespace file replaces the link; the name itself, or a file
    // of the same namespace, leaves it.
    const std::string other = "/proc/" + std::to_string(::getpid()) + "/ns/net";
    // The same namespace under another path: the link keeps its old text, so it is the namespace
    // that is compared and not the path.
    ASSERT_TRUE(sim::Sandbox::nameNetworkNamespace(root_, "ctrl", other));
    EXPECT_EQ(std::filesystem::read_symlink(link), "/proc/self/ns/net");
    // Here the target is the link itself. Replacing it would leave a link that points to itself.
    ASSERT_TRUE(sim::Sandbox::nameNetworkNamespace(root_, "ctrl", link));
    EXPECT_EQ(std::filesystem::read_symlink(link), "/proc/self/ns/net");
    ASSERT_TRUE(sim::Sandbox::nameNetworkNamespace(root_, "ctrl", "/proc/self/ns/uts"));
    EXPECT_EQ(std::filesystem::read_symlink(link), "/proc/self/ns/uts");
    // The replacement leaves no intermediate link behind.
    EXPECT_FALSE(std::filesystem::exists(link + ".new"));
}

}  // namespace
