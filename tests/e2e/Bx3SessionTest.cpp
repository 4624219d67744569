// A controller's session with the running daemon: the lines sent, the lines
// expected.
#include "Bx3Client.h"
#include "CoreProcess.h"
#include "CoreSession.h"
#include "support/WaitUntil.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Counts lines equal to the whole text; a line that merely contains it does not count.
size_t countOf(const Lines& lines, const std::string& line)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

class Bx3SessionTest : public CoreSession
{
protected:
    // A fatal failure inside startDaemon() returns only from that function. The macro passes it on
    // to SetUp, and gtest then skips the test body.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startDaemon()); }
};

TEST_F(Bx3SessionTest, TheSkeletonComesFirst)
{
    const Lines root = client_->request("GET /");
    ASSERT_GE(root.size(), 4u);
    // Only the first four nodes and their order are fixed here; others may follow them. The list
    // below /MANAGEMENT is compared whole.
    EXPECT_EQ(Lines(root.begin(), root.begin() + 4),
              (Lines{"n- /SYS", "n- /MANAGEMENT", "n- /HEALTH", "n- /SECURITY"}));
    EXPECT_EQ(client_->request("GET /MANAGEMENT"),
              (Lines{"n- /MANAGEMENT/LABEL", "n- /MANAGEMENT/NETWORK", "n- /MANAGEMENT/DATETIME",
                     "n- /MANAGEMENT/LOGSETTINGS", "n- /MANAGEMENT/UID", "n- /MANAGEMENT/SERIAL",
                     "n- /MANAGEMENT/ETHERNET"}));
    EXPECT_EQ(ask("GET /MANAGEMENT.BuzzerOnStartup"), "pw /MANAGEMENT.BuzzerOnStartup=true");
}

TEST_F(Bx3SessionTest, TheLabelIsStoredAndSurvivesARestart)
{
    EXPECT_EQ(ask("GET /MANAGEMENT/LABEL.DeviceLabel"),
              "pw /MANAGEMENT/LABEL.DeviceLabel=ZARN-QD24K");
    EXPECT_EQ(ask("SET /MANAGEMENT/LABEL.DeviceLabel=Rack 7"),
              "pw /MANAGEMENT/LABEL.DeviceLabel=Rack 7");
    // The answer to SET could come from memory alone; only a newly started daemon shows that the
    // label was stored.
    ASSERT_NO_FATAL_FAILURE(restartDaemon());
    EXPECT_EQ(ask("GET /MANAGEMENT/LABEL.DeviceLabel"), "pw /MANAGEMENT/LABEL.DeviceLabel=Rack 7");
}

TEST_F(Bx3SessionTest, SysShowsTheBuildAndRestartsTheSoftwareOnce)
{
    EXPECT_EQ(ask("SET /SYS.GitHash=x"), "pE /SYS.GitHash %E007: Access denied");
    EXPECT_EQ(ask("CALL /SYS:softReset()"), "mO /SYS:softReset=");
    // The refused call must not restart anything either: the count of exactly one at the end
    // covers both calls.
    EXPECT_EQ(ask("CALL /SYS:softReset(now)"), "mE /SYS:softReset %E005: Illegal parameter count");
    // The reply to the call does not prove that the command has already run, so its entry is
    // waited for.
    EXPECT_TRUE(waitUntil(
        [&] { return countOf(core_.transactions(), "run /bin/systemctl restart core") != 0; }));
    // Looks over half a second, five passes of the main loop, for a
    // second run: the command was run once.
    usleep(500000);
    EXPECT_EQ(countOf(core_.transactions(), "run /bin/systemctl restart core"), 1u);
}

TEST_F(Bx3SessionTest, SetTimeTakesTheIsoFormOnlyAndLeavesTheHostClockAlone)
{
    // The first value has a space where the "T" belongs; the second has the right form but names a
    // day that does not exist. Both get the same error.
    EXPECT_EQ(ask("CALL /MANAGEMENT/DATETIME:setTime(2025-02-05 15:21:16)"),
              "mE /MANAGEMENT/DATETIME:setTime %E004: Invalid value");
    EXPECT_EQ(ask("CALL /MANAGEMENT/DATETIME:setTime(2025-02-31T12:00:00)"),
              "mE /MANAGEMENT/DATETIME:setTime %E004: Invalid value");
    const time_t hostBefore = time(nullptr);
    EXPECT_EQ(ask("CALL /MANAGEMENT/DATETIME:setTime(2025-02-05T15:21:16)"),
              "mO /MANAGEMENT/DATETIME:setTime=");
    // The last digit of the seconds is left out of the comparison: set to 15:21:16, the clock may
    // have moved on to 15:21:19 by the time it is read.
    const std::string current = ask("GET /MANAGEMENT/DATETIME.CurrentTime");
    EXPECT_EQ(current.rfind("pr /MANAGEMENT/DATETIME.CurrentTime=2025-02-05T15:21:1", 0), 0u)
        << current;
    EXPECT_EQ(countOf(core_.transactions(), "rtc /dev/rtc0 set 2025-02-05 15:21:16"), 1u);
    EXPECT_GE(time(nullptr), hostBefore);
    // The number is 2025-02-05 15:21:16 UTC in Unix seconds. Had the call set the host clock,
    // time() would be close to it; the added day is more than any time zone offset could account
    // for.
    EXPECT_GT(time(nullptr), 1738768876 + 86400);  // the host is not back in February 2025
    EXPECT_EQ(ask("SET /MANAGEMENT/DATETIME.Uptime=1"),
              "pE /MANAGEMENT/DATETIME.Uptime %E007: Access denied");
}

TEST_F(Bx3SessionTest, SubscribersHearTheTimeEverySecond)
{
    EXPECT_EQ(ask("OPEN /MANAGEMENT/DATETIME"), "o- /MANAGEMENT/DATETIME");
    // With one notice per second for each of the two properties, four lines span two seconds,
    // hence at least two of each below. The order within a second does not matter.
    const Lines heard = client_->notifications(4);
    size_t times = 0;
    size_t uptimes = 0;
    for (const std::string& line : heard) {
        times += line.rfind("CHG /MANAGEMENT/DATETIME.CurrentTime=", 0) == 0 ? 1u : 0u;
        // The prefix holds only during the daemon's first minute, so this relies on the daemon
        // having just been started.
        uptimes += line.rfind("CHG /MANAGEMENT/DATETIME.Uptime=0 days 00:00:", 0) == 0 ? 1u : 0u;
    }
    EXPECT_GE(times, 2u);
    EXPECT_GE(uptimes, 2u);
}

TEST_F(Bx3SessionTest, SecureModeWritesTheWebServersFilesAndReloadsIt)
{
    // The user file already exists with the default password while secure mode is still off.
    EXPECT_EQ(core_.readFile("/etc/lighttpd/lighttpd-plain.user"), "operator:zarn-web\n");
    EXPECT_EQ(ask("GET /SECURITY.SecureMode"), "pw /SECURITY.SecureMode=false");
    EXPECT_EQ(ask("SET /SECURITY.SecureMode=true"), "pw /SECURITY.SecureMode=true");
    EXPECT_EQ(core_.readFile("/etc/lighttpd/lighttpd.conf.d/secure.conf"),
              "");  // only a wish so far
    // SET only stores the value; this call writes the configuration file and has the web server
    // reload, which is counted once.
    EXPECT_EQ(ask("CALL /SECURITY:applySettings()"), "mO /SECURITY:applySettings=");
    EXPECT_EQ(core_.readFile("/etc/lighttpd/lighttpd.conf.d/secure.conf"),
              "server.modules += (\"mod_authn_file\")\n"
              "auth.backend = \"plain\"\n"
              "auth.backend.plain.userfile = \"/etc/lighttpd/lighttpd-plain.user\"\n"
              "auth.require = ( \"\" => ( \"method\" => \"basic\", \"realm\" => \"embedded web\", "
              "\"require\" => "
              "\"valid-user\" ) )\n");
    EXPECT_EQ(countOf(core_.transactions(), "run /bin/systemctl reload --quiet lighttpd"), 1u);

    // In the plain user file a colon separates the name from the password, so a password
    // containing one is refused. The exact comparison after the next call shows that nothing of it
    // was kept.
    EXPECT_EQ(ask("CALL /SECURITY:setUserPassword(new:line)"),
              "mE /SECURITY:setUserPassword %E004: Invalid value");
    EXPECT_EQ(ask("CALL /SECURITY:setUserPassword(s3cret)"), "mO /SECURITY:setUserPassword=");
    EXPECT_EQ(core_.readFile("/etc/lighttpd/lighttpd-plain.user"), "operator:s3cret\n");
    // The password never reaches the log.
    EXPECT_EQ(core_.countLogged("s3cret"), 0);
    // The default password must stay out of the log as well, including what was logged during the
    // start.
    EXPECT_EQ(core_.countLogged("zarn-web"), 0);

    ASSERT_NO_FATAL_FAILURE(restartDaemon());
    // After the restart both must still hold: the stored setting, and the changed password, which
    // the start must not replace with the default one.
    EXPECT_EQ(ask("GET /SECURITY.SecureMode"), "pw /SECURITY.SecureMode=true");
    EXPECT_EQ(core_.readFile("/etc/lighttpd/lighttpd-plain.user"), "operator:s3cret\n");
}

}  // namespace
