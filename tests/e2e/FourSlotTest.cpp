// The four-slot daemon as its frame sees it: the boards' power on the
// expander, switched on only at start, and the soft reset of its own unit.
#include "Bx3Client.h"
#include "ChassisControl.h"
#include "CoreProcess.h"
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

class FourSlotTest : public ::testing::Test
{
protected:
    void startAndConnect()
    {
        ASSERT_TRUE(core.start());
        ASSERT_TRUE(core.waitForPort()) << core.output();
        client = std::make_unique<Bx3Client>(core.connect());
        ASSERT_TRUE(client->isConnected());
    }
    int highOutputs()
    {
        const std::string reply = ChassisControl(core.sandbox()).send("peek i2c-2 20 03");
        EXPECT_EQ(reply.compare(0, 3, "ok "), 0) << reply;
        return static_cast<int>(std::strtol(reply.c_str() + 3, nullptr, 16));
    }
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

    CoreProcess core{ZARN_CORESF_PATH};
    std::unique_ptr<Bx3Client> client;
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

}  // namespace
