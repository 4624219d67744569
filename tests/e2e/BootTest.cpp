// The daemon's start and end as systemd and an operator see them.
#include "Bx3Client.h"
#include "CoreProcess.h"
#include "EventWait.h"
#include "support/DamagedDatabasePage.h"
#include "support/SqlProbe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using ::testing::Contains;

// The skeleton is built once the web user file exists.
void waitForSkeleton(CoreProcess& core)
{
    ASSERT_TRUE(awaitCondition("the web user file of the skeleton", [&] {
        return !core.readFile("/etc/lighttpd/lighttpd-plain.user").empty();
    })) << core.output();
}

TEST(BootTest, ADatabaseThatCannotBeOpenedEndsTheBootWithFactoryDefaults)
{
    CoreProcess core;
    std::filesystem::create_directories(core.databasePath());  // a directory is no database
    ASSERT_TRUE(core.start());
    // The boot failure is not an exit status.
    EXPECT_EQ(core.waitForExit(CoreProcess::kStartPatienceMs), 0) << core.output();
    EXPECT_TRUE(core.awaitLoggedTimes(
        "4;SW;0x00000000;BOOT: Failed to init database, erasing database", 1));
    EXPECT_TRUE(std::filesystem::exists(core.sandbox() + "/mnt/config/noipset"));
    EXPECT_THAT(core.transactions(), Contains("run /bin/systemctl start factorydefault.target"));
    // Nothing of the tree was built.
    EXPECT_FALSE(std::filesystem::exists(core.sandbox() + "/etc/lighttpd/lighttpd-plain.user"));
}

// A page of the settings database decays while the daemon is stopped. The
// file still opens, so only reading its pages tells: the start is the same
// boot failure as an unopenable file, and a start on the new database that
// the factory defaults leave routes again.
TEST(BootTest, ADamagedDatabasePageEndsTheBootWithFactoryDefaults)
{
    const std::string boot = "4;SW;0x00000000;BOOT: Failed to init database, erasing database";
    const std::string marker = "/mnt/config/noipset";
    CoreProcess core;
    ASSERT_TRUE(core.start());
    ASSERT_TRUE(core.waitForPort()) << core.output();
    {
        Bx3Client client(core.connect());
        ASSERT_EQ(client.ask("CALL /MEDIA/XP/VIDEO:switch(I7:O8)"), "mO /MEDIA/XP/VIDEO:switch=OK");
        ASSERT_EQ(client.ask("SET /MEDIA/NAMES/VIDEO.O8=1;Monitor"),
                  "pw /MEDIA/NAMES/VIDEO.O8=1;Monitor");
    }
    ASSERT_EQ(core.terminate(), 0) << core.output();
    ASSERT_TRUE(overwriteDatabasePage(core.databasePath(), 3));

    ASSERT_TRUE(core.start());
    EXPECT_EQ(core.waitForExit(CoreProcess::kStartPatienceMs), 0) << core.output();
    EXPECT_TRUE(core.awaitLoggedTimes(boot, 1));
    // SQLite's finding itself, on the line.
    EXPECT_TRUE(core.awaitLoggedTimes(
        "3;Database;0x00000000;Database integrity check failed: Page 3: ", 1));
    EXPECT_TRUE(std::filesystem::exists(core.sandbox() + marker));
    EXPECT_THAT(core.transactions(), Contains("run /bin/systemctl start factorydefault.target"));

    // What the factory-default target leaves behind: no database.
    ASSERT_TRUE(std::filesystem::remove(core.databasePath()));
    ASSERT_TRUE(core.start());
    ASSERT_TRUE(core.waitForPort()) << core.output();
    Bx3Client client(core.connect());
    EXPECT_EQ(client.ask("CALL /MEDIA/XP/VIDEO:switch(I7:O8)"), "mO /MEDIA/XP/VIDEO:switch=OK");
    EXPECT_TRUE(core.awaitLoggedTimes(boot, 1));
}

// One key of the properties' index decays while the daemon is stopped: every
// page stays well formed, so SQLite's quick check passes, but the stored
// label can no longer be found through the index. A start on it would show
// the default label and store the next one as a second row of the same key;
// the start is the same boot failure as for a damaged page instead, and the
// file is left as it is for the factory defaults.
TEST(BootTest, ADamagedIndexKeyEndsTheBootWithFactoryDefaults)
{
    CoreProcess core;
    ASSERT_TRUE(core.start());
    ASSERT_TRUE(core.waitForPort()) << core.output();
    {
        Bx3Client client(core.connect());
        ASSERT_EQ(client.ask("SET /MANAGEMENT/LABEL.DeviceLabel=Studio A"),
                  "pw /MANAGEMENT/LABEL.DeviceLabel=Studio A");
    }
    ASSERT_EQ(core.terminate(), 0) << core.output();
    {
        SqlProbe probe(core.databasePath());
        const std::string root = probe.scalar(
            "SELECT rootpage FROM sqlite_master WHERE name='sqlite_autoindex_props_1';");
        ASSERT_FALSE(root.empty());
        ASSERT_EQ(alterIndexKey(core.databasePath(), static_cast<unsigned int>(std::stoul(root)), 1,
                                "DeviceLabel"),
                  1);
        ASSERT_EQ(probe.scalar("PRAGMA quick_check;"), "ok");
        ASSERT_NE(probe.scalar("PRAGMA integrity_check;"), "ok");
    }
    const std::string damaged = core.readFile("/mnt/config/db.sqlite3");
    // Made again only by a start that builds the tree.
    ASSERT_TRUE(std::filesystem::remove(core.sandbox() + "/etc/lighttpd/lighttpd-plain.user"));

    ASSERT_TRUE(core.start());
    EXPECT_EQ(core.waitForExit(CoreProcess::kStartPatienceMs), 0) << core.output();
    EXPECT_TRUE(
        core.awaitLoggedTimes("3;Database;0x00000000;Database integrity check failed: row ", 1));
    EXPECT_TRUE(core.awaitLogged("missing from index sqlite_autoindex_props_1"));
    EXPECT_TRUE(core.awaitLoggedTimes(
        "4;SW;0x00000000;BOOT: Failed to init database, erasing database", 1));
    EXPECT_TRUE(std::filesystem::exists(core.sandbox() + "/mnt/config/noipset"));
    EXPECT_THAT(core.transactions(), Contains("run /bin/systemctl start factorydefault.target"));
    EXPECT_FALSE(std::filesystem::exists(core.sandbox() + "/etc/lighttpd/lighttpd-plain.user"));
    EXPECT_EQ(core.readFile("/mnt/config/db.sqlite3"), damaged);
}

TEST(BootTest, SigtermEndsARunningDaemonCleanly)
{
    CoreProcess core;
    ASSERT_TRUE(core.start());
    // The port is served once the tree is built, just before the main
    // loop, which the signal must end.
    ASSERT_TRUE(core.waitForPort()) << core.output();
    // How soon it ends (no thread sitting out an idle wait of seconds) is
    // measured by bench/daemon/core-startup.sh: a bound here would fail a
    // loaded machine, not a slow stop.
    EXPECT_EQ(core.terminate(CoreProcess::kStartPatienceMs), 0) << core.output();
    EXPECT_EQ(core.countLogged("Crash"), 0);
}

TEST(BootTest, AFirstStartLeavesTheRoutingTablesInTheSettingsDatabase)
{
    CoreProcess core;
    ASSERT_TRUE(core.start());
    ASSERT_NO_FATAL_FAILURE(waitForSkeleton(core));
    ASSERT_TRUE(core.isRunning()) << core.output();
    EXPECT_EQ(core.terminate(CoreProcess::kStartPatienceMs), 0) << core.output();

    SqlProbe probe(core.databasePath());
    ASSERT_TRUE(probe.ok());
    EXPECT_EQ(
        probe.query("SELECT name FROM sqlite_master WHERE type='table' AND name IN "
                    "('iosettings', 'ionames', 'crosspoint_state', "
                    "'crosspoint_port_settings') ORDER BY name;"),
        (SqlProbe::Rows{
            {"crosspoint_port_settings"}, {"crosspoint_state"}, {"ionames"}, {"iosettings"}}));
}

TEST(BootTest, TheQuitKeyEndsTheDaemon)
{
    CoreProcess core;
    ASSERT_TRUE(core.start());
    ASSERT_NO_FATAL_FAILURE(waitForSkeleton(core));
    ASSERT_TRUE(core.typeKeys("tq"));
    EXPECT_EQ(core.waitForExit(CoreProcess::kStartPatienceMs), 0);
    // "t" printed the thread table on the console first.
    EXPECT_NE(core.output().find("TimerService"), std::string::npos) << core.output();
}

}  // namespace
