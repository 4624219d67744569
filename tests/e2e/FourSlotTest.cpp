// The four-slot daemon as its frame sees it: the boards' power on the
// expander, switched on only at start, and the soft reset of its own unit.
#include "DaemonSession.h"
#include "support/WaitUntil.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Pin 8 of the expander, bit 0 of its second output register, switches the
// boards' power; low is on.
constexpr int kPowerBit = 0x01;

class FourSlotTest : public DaemonSession
{
protected:
    FourSlotTest() : DaemonSession(ZARN_CORESF_PATH) {}

    int highOutputs() { return chassis().peek("i2c-2", "20", "03"); }
    // The values written to that register, in order.
    Lines highOutputWrites()
    {
        Lines writes;
        for (const std::string& line : core.transactions()) {
            if (line.compare(0, 14, "i2c-2 20 W 03 ") == 0 && line.compare(14, 1, "R") != 0) {
                writes.push_back(line.substr(14));
            }
        }
        return writes;
    }
};

TEST_F(FourSlotTest, TheBoardsGetPowerOnlyAtStart)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    // The port is served a moment before the power is switched on.
    EXPECT_TRUE(waitUntil([&] { return (highOutputs() & kPowerBit) == 0; }));

    // Set up switched off, then switched on once, at start.
    const Lines writes = highOutputWrites();
    ASSERT_GE(writes.size(), 2u);
    EXPECT_NE(std::strtol(writes.front().c_str(), nullptr, 16) & kPowerBit, 0) << writes.front();
    EXPECT_EQ(std::strtol(writes.back().c_str(), nullptr, 16) & kPowerBit, 0) << writes.back();
    EXPECT_EQ(highOutputs() & kPowerBit, 0);
    EXPECT_EQ(core.countLogged("1;HW;0x00000000;Enabling power for boards"), 1);
    // The frame's own power line is not this frame's.
    const Lines all = core.transactions();
    EXPECT_EQ(std::count(all.begin(), all.end(), "ioctl /dev/zarngpio 0000029D = 1"), 0);

    EXPECT_EQ(client->ask("GET /SYS/DEBUG.PowerEnable"), "pw /SYS/DEBUG.PowerEnable=true");
    EXPECT_EQ(client->ask("SET /SYS/DEBUG.PowerEnable=false"), "pw /SYS/DEBUG.PowerEnable=false");
    EXPECT_EQ(highOutputs() & kPowerBit, kPowerBit);
    EXPECT_EQ(client->ask("SET /SYS/DEBUG.PowerEnable=true"), "pw /SYS/DEBUG.PowerEnable=true");
    EXPECT_EQ(highOutputs() & kPowerBit, 0);
}

TEST_F(FourSlotTest, ASoftResetRestartsItsOwnUnitOnce)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());

    EXPECT_EQ(client->ask("CALL /SYS:softReset()"), "mO /SYS:softReset=");
    const std::string restart = "run /bin/systemctl restart coresf";
    const auto restarts = [&] {
        const Lines lines = core.transactions();
        return std::count(lines.begin(), lines.end(), restart);
    };
    EXPECT_TRUE(waitUntil([&] { return restarts() != 0; }));
    usleep(500000);  // many passes of the main loop, none of which may restart again
    EXPECT_EQ(restarts(), 1);
}

TEST_F(FourSlotTest, TheTreeHasNoPowerCombiner)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    const Lines system = client->request("GET /SYS");
    EXPECT_NE(std::find(system.begin(), system.end(), "n- /SYS/CECU"), system.end());
    EXPECT_EQ(std::find(system.begin(), system.end(), "n- /SYS/POWERCOMBINER"), system.end());
}

TEST_F(FourSlotTest, ItsBoardsAreReachedAtTheirOwnSlotAddresses)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    // "--boardemu" moves no board of this frame.
    EXPECT_EQ(client->ask("GET /SYS/LS2.IpAddress"), "pr /SYS/LS2.IpAddress=172.16.24.6");
    const Lines system = client->request("GET /SYS");
    EXPECT_NE(std::find(system.begin(), system.end(), "n- /SYS/LS2"), system.end());
    EXPECT_EQ(std::find(system.begin(), system.end(), "n- /SYS/IB2"), system.end());
    ASSERT_EQ(chassis().send("seat OB1 OB"), "ok");
    EXPECT_TRUE(waitFor("GET /SYS/OB1.Status", "pr /SYS/OB1.Status=Operational"))
        << client->ask("GET /SYS/OB1.Status");
    EXPECT_EQ(core.countLogged("Connection opened to [OB1] [172.16.8.0:6107]"), 1);
    EXPECT_EQ(client->ask("GET /SYS/LS1.Status"), "pr /SYS/LS1.Status=Not present");
}

}  // namespace
