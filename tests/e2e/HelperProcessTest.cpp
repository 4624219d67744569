// The simulated chassis starts programs of its own beside the daemon (a
// seated board's in.tftpd): none of them outlives the daemon, also when the
// daemon is killed and no destructor runs.
#include "DaemonSession.h"
#include "ProcessTable.h"
#include "support/WaitUntil.h"

#include <signal.h>

#include <string>
#include <vector>

namespace {

class HelperProcessTest : public DaemonSession
{
};

TEST_F(HelperProcessTest, NoHelperOutlivesAKilledDaemon)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_EQ(chassis().send("seat IB1 IB"), "ok");
    ASSERT_EQ(chassis().send("seat OB1 OB"), "ok");
    const auto children = [this] {
        std::vector<ProcessEntry> found;
        for (const ProcessEntry& entry : allProcesses()) {
            if (entry.parent == core_.pid()) {
                found.push_back(entry);
            }
        }
        return found;
    };
    const auto servers = [&] {
        unsigned int count = 0;
        for (const ProcessEntry& entry : children()) {
            count += entry.command == "in.tftpd" ? 1u : 0u;
        }
        return count;
    };
    ASSERT_TRUE(waitUntil([&] { return servers() == 2; }))
        << servers()
        << " in.tftpd; chassis: " << ::testing::PrintToString(core_.transactions("tftp"));
    const std::vector<ProcessEntry> started = children();

    ASSERT_EQ(kill(core_.pid(), SIGKILL), 0);
    EXPECT_EQ(core_.waitForExit(CoreProcess::kStartPatienceMs), 128 + SIGKILL);
    const auto left = [&] {
        std::vector<std::string> running;
        for (const ProcessEntry& entry : started) {
            if (runs(entry)) {
                running.push_back(entry.command + " " + std::to_string(entry.pid));
            }
        }
        return running;
    };
    EXPECT_TRUE(waitUntil([&] { return left().empty(); }))
        << "still running 30 s after the daemon: " << ::testing::PrintToString(left());
    // Nor any process of a group of theirs other than this test's (a
    // transfer's child of in.tftpd would be one).
    std::vector<pid_t> groups;
    for (const ProcessEntry& entry : started) {
        if (entry.group != getpgrp()) {
            groups.push_back(entry.group);
        }
    }
    for (const ProcessEntry& entry : allProcesses()) {
        for (const pid_t group : groups) {
            EXPECT_FALSE(entry.group == group && entry.state != 'Z')
                << entry.command << " " << entry.pid << " of group " << group;
        }
    }
}

}  // namespace
