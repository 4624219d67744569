#include "app/ZarnSystemdAccess.h"

#include "app/FreshSystemRoot.h"
#include "app/LogCapture.h"
#include "runtime/StandInProgram.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void systemctlExits(int status)
{
    installStandIn(ZarnSystemdAccess::kSystemctl, "exit " + std::to_string(status));
}

// Polls until the background run was reaped.
void waitForEnd(SystemdCommand& command)
{
    EXPECT_TRUE(waitUntil([&] { return command.poll(); })) << "the background run's end";
}

TEST(ZarnSystemdAccess, AFailedReloadIsLoggedWithItsCommandAndStatus)
{
    LogCapture log;
    FreshSystemRoot root;
    systemctlExits(0);
    EXPECT_TRUE(ZarnSystemdAccess::reload("lighttpd"));
    systemctlExits(5);
    EXPECT_FALSE(ZarnSystemdAccess::reload("lighttpd"));
    EXPECT_EQ(log.count("systemctl reload --quiet lighttpd failed with status 5"), 1);
    // The shorter text is counted too: one match in all shows that the successful reload before it
    // logged nothing.
    EXPECT_EQ(log.count("failed with status"), 1);
}

TEST(ZarnSystemdAccess, ABackgroundRunThatFailsIsLoggedOnce)
{
    LogCapture log;
    FreshSystemRoot root;
    SystemdCommand command;
    systemctlExits(0);
    ASSERT_TRUE(command.start("restart", "core"));
    waitForEnd(command);
    EXPECT_EQ(log.count("failed with status"), 0);

    systemctlExits(3);
    ASSERT_TRUE(command.start("poweroff", "core"));
    waitForEnd(command);
    // The end was already seen by waitForEnd, so these extra polls must not log the same failure
    // again.
    command.poll();
    command.poll();
    EXPECT_EQ(log.count("systemctl poweroff core failed with status 3"), 1);
}

TEST(ZarnSystemdAccess, ACommandThatHangsIsStoppedAtItsTimeOutAndFails)
{
    LogCapture log;
    FreshSystemRoot root;
    // exec: the stand-in's shell becomes the hanging program, which the
    // kill then ends.
    installStandIn(ZarnSystemdAccess::kSystemctl, "exec sleep 60");
    const std::chrono::milliseconds shortly(100);
    EXPECT_FALSE(ZarnSystemdAccess::runAndWait("restart", "network", shortly));
    EXPECT_EQ(log.count("systemctl restart network did not end within 100 ms: stopped"), 1);
    // A reload, asked inside a client's request, is stopped the same way.
    EXPECT_FALSE(ZarnSystemdAccess::reload("lighttpd", shortly));
    EXPECT_EQ(log.count("systemctl reload --quiet lighttpd did not end within 100 ms: stopped"), 1);

    systemctlExits(0);
    const std::chrono::milliseconds patiently(kTestWaitSeconds * 1000);
    EXPECT_TRUE(ZarnSystemdAccess::runAndWait("restart", "network", patiently));
    EXPECT_TRUE(ZarnSystemdAccess::reload("lighttpd", patiently));
}

}  // namespace
