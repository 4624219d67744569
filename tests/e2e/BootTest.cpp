// The daemon's start and end as systemd and an operator see them.
#include "CoreProcess.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(BootTest, ADatabaseThatCannotBeOpenedEndsTheBootWithFactoryDefaults)
{
    CoreProcess core;
    std::filesystem::create_directories(core.databasePath());  // a directory is no database
    ASSERT_TRUE(core.start());
    // The boot failure is not an exit status.
    EXPECT_EQ(core.waitForExit(20000), 0) << core.output();
    EXPECT_EQ(core.countLogged("4;SW;0x00000000;BOOT: Failed to init database, erasing database"),
              1);
    EXPECT_TRUE(std::filesystem::exists(core.sandbox() + "/mnt/config/noipset"));
    EXPECT_TRUE(contains(core.transactions(), "run /bin/systemctl start factorydefault.target"));
    // Nothing of the tree was built.
    EXPECT_FALSE(std::filesystem::exists(core.sandbox() + "/etc/lighttpd/lighttpd-plain.user"));
}

TEST(BootTest, SigtermEndsARunningDaemonCleanly)
{
    CoreProcess core;
    ASSERT_TRUE(core.start());
    // The skeleton is built once the web user file exists.
    EXPECT_TRUE(
        waitUntil([&] { return !core.readFile("/etc/lighttpd/lighttpd-plain.user").empty(); }));
    ASSERT_TRUE(core.isRunning()) << core.output();
    usleep(200000);  // into the main loop, which the signal must end
    int elapsedMs = 0;
    EXPECT_EQ(core.terminate(10000, &elapsedMs), 0) << core.output();
    // Generous: the stop must not sit out a thread's idle wait of seconds.
    EXPECT_LT(elapsedMs, 5000);
    EXPECT_EQ(core.countLogged("Crash"), 0);
}

TEST(BootTest, TheQuitKeyEndsTheDaemon)
{
    CoreProcess core;
    ASSERT_TRUE(core.start());
    EXPECT_TRUE(
        waitUntil([&] { return !core.readFile("/etc/lighttpd/lighttpd-plain.user").empty(); }));
    ASSERT_TRUE(core.typeKeys("tq"));
    EXPECT_EQ(core.waitForExit(10000), 0);
    // "t" printed the thread table on the console first.
    EXPECT_NE(core.output().find("TimerService"), std::string::npos) << core.output();
}

}  // namespace
