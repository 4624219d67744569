// The four-slot daemon as its frame sees it: the boards' power on the
// expander, switched on only at start, the soft reset of its own unit, its
// two switches set up once, and a router room whose switches program no
// hardware.
#include "DaemonSession.h"
#include "support/FourSlotSwitchSetUp.h"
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
    // GET /MANAGEMENT/ETHERNET as the frame's two switches have it.
    static Lines ethernetPorts()
    {
        Lines lines;
        for (const char* port :
             {"CECU", "UP1", "UP2", "TRUNK1", "OB1", "IB1", "OB2", "IB2", "TRUNK2"}) {
            lines.push_back(std::string("n- /MANAGEMENT/ETHERNET/") + port);
        }
        return lines;
    }
    // The values written to that register, in order.
    Lines highOutputWrites()
    {
        Lines writes;
        for (const std::string& line : core_.transactions()) {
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
    EXPECT_TRUE(core_.awaitLoggedTimes("1;HW;0x00000000;Enabling power for boards", 1));
    // The frame's own power line is not this frame's.
    const Lines all = core_.transactions();
    EXPECT_EQ(std::count(all.begin(), all.end(), "ioctl /dev/zarngpio 0000029D = 1"), 0);

    EXPECT_EQ(client_->ask("GET /SYS/DEBUG.PowerEnable"), "pw /SYS/DEBUG.PowerEnable=true");
    EXPECT_EQ(client_->ask("SET /SYS/DEBUG.PowerEnable=false"), "pw /SYS/DEBUG.PowerEnable=false");
    EXPECT_EQ(highOutputs() & kPowerBit, kPowerBit);
    EXPECT_EQ(client_->ask("SET /SYS/DEBUG.PowerEnable=true"), "pw /SYS/DEBUG.PowerEnable=true");
    EXPECT_EQ(highOutputs() & kPowerBit, 0);
}

TEST_F(FourSlotTest, ASoftResetRestartsItsOwnUnitOnce)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());

    EXPECT_EQ(client_->ask("CALL /SYS:softReset()"), "mO /SYS:softReset=");
    const std::string restart = "run /bin/systemctl restart coresf";
    const auto restarts = [&] {
        const Lines lines = core_.transactions();
        return std::count(lines.begin(), lines.end(), restart);
    };
    EXPECT_TRUE(waitUntil([&] { return restarts() != 0; }));
    // Looks over half a second, five passes of the main loop, for a
    // second restart: none may come.
    usleep(500000);
    EXPECT_EQ(restarts(), 1);
}

TEST_F(FourSlotTest, TheTreeHasNoPowerCombiner)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    const Lines system = client_->request("GET /SYS");
    EXPECT_NE(std::find(system.begin(), system.end(), "n- /SYS/CECU"), system.end());
    EXPECT_EQ(std::find(system.begin(), system.end(), "n- /SYS/POWERCOMBINER"), system.end());
}

TEST_F(FourSlotTest, ItsBoardsAreReachedAtTheirOwnSlotAddresses)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    // "--boardemu" moves no board of this frame.
    EXPECT_EQ(client_->ask("GET /SYS/LS2.IpAddress"), "pr /SYS/LS2.IpAddress=172.16.24.6");
    const Lines system = client_->request("GET /SYS");
    EXPECT_NE(std::find(system.begin(), system.end(), "n- /SYS/LS2"), system.end());
    EXPECT_EQ(std::find(system.begin(), system.end(), "n- /SYS/IB2"), system.end());
    ASSERT_EQ(chassis().send("seat OB1 OB"), "ok");
    EXPECT_TRUE(waitFor("GET /SYS/OB1.Status", "pr /SYS/OB1.Status=Operational"))
        << client_->ask("GET /SYS/OB1.Status");
    EXPECT_TRUE(core_.awaitLoggedTimes("Connection opened to [OB1] [172.16.8.0:6107]", 1));
    EXPECT_EQ(client_->ask("GET /SYS/LS1.Status"), "pr /SYS/LS1.Status=Not present");
}

TEST_F(FourSlotTest, ItsRouterRoomSwitchesWithoutTouchingTheSwitchesOrSpi)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    // Set up once, in order, before the port was served.
    EXPECT_EQ(fourslot::setUpWrites(core_.transactions("switch ")),
              fourslot::expectedSetUpWrites());
    EXPECT_EQ(chassis().send("vtu 02"), "ok 064/000/00/0030000");
    EXPECT_EQ(chassis().send("vtu 04"), "ok");

    // One input slot and one output slot of 4 video ports; with the two
    // low-speed slots, 36 audio ports each way.
    EXPECT_EQ(client_->ask("GET /MEDIA.Size"), "pr /MEDIA.Size=36;36;");
    EXPECT_EQ(client_->ask("GET /MEDIA/SETTINGS/VIDEO.OutputAssignList"),
              "pr /MEDIA/SETTINGS/VIDEO.OutputAssignList=O1;O2;O3;O4;");
    EXPECT_EQ(client_->ask("GET /MEDIA/XP/VIDEO.DestinationConnectionStatus"),
              "pr /MEDIA/XP/VIDEO.DestinationConnectionStatus=I1;I2;I3;I4;");

    ASSERT_EQ(client_->ask("OPEN /MEDIA/XP/VIDEO"), "o- /MEDIA/XP/VIDEO");
    const size_t before = core_.transactions().size();
    EXPECT_EQ(client_->ask("CALL /MEDIA/XP/VIDEO:switch(I1:O2)"), "mO /MEDIA/XP/VIDEO:switch=OK");
    EXPECT_TRUE(heard("CHG /MEDIA/XP/VIDEO.DestinationConnectionStatus=I1;I1;I3;I4;"));
    EXPECT_EQ(client_->ask("CALL /MEDIA/XP/AUDIO:switch(I36:O1)"), "mO /MEDIA/XP/AUDIO:switch=OK");
    EXPECT_EQ(client_->ask("GET /MEDIA/XP/VIDEO.DestinationConnectionStatus"),
              "pr /MEDIA/XP/VIDEO.DestinationConnectionStatus=I1;I1;I3;I4;");
    // Only the link polling's reads and page selects reach the switches.
    const Lines all = core_.transactions();
    for (size_t i = before; i < all.size(); ++i) {
        const std::string& line = all[i];
        EXPECT_NE(line.compare(0, 6, "spidev"), 0) << line;
        EXPECT_EQ(line.find(" atu "), std::string::npos) << line;
        EXPECT_EQ(fourslot::setUpWrites({line}), Lines{}) << line;
        EXPECT_NE(line.compare(10, 6, "1B 0B "), 0) << line;
    }

    // Stored, and VIDEO on the diagonal again after a restart.
    client_.reset();
    ASSERT_EQ(core_.terminate(), 0);
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    EXPECT_EQ(client_->ask("GET /MEDIA/XP/VIDEO.DestinationConnectionStatus"),
              "pr /MEDIA/XP/VIDEO.DestinationConnectionStatus=I1;I2;I3;I4;");
    EXPECT_EQ(valueOf(client_->ask("GET /MEDIA/XP/AUDIO.DestinationConnectionStatus")).substr(0, 4),
              "I36;");
}

TEST_F(FourSlotTest, ADestinationBoardStillGetsItsPortSettings)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_EQ(chassis().send("seat OB1 OB"), "ok");
    ASSERT_TRUE(waitFor("GET /SYS/OB1.Status", "pr /SYS/OB1.Status=Operational"))
        << client_->ask("GET /SYS/OB1.Status");
    EXPECT_EQ(client_->ask("CALL /MEDIA/XP/AUDIO:switch(I2:O1)"), "mO /MEDIA/XP/AUDIO:switch=OK");
    const auto enabled = [&] {
        const Lines received = core_.transactions("board OB1 rx ");
        return std::any_of(received.begin(), received.end(), [](const std::string& line) {
            return line.find("SET /MEDIA/AUDIO/D1.Enable=true") != std::string::npos;
        });
    };
    EXPECT_TRUE(waitUntil(enabled));
}

TEST_F(FourSlotTest, ItsEthernetNodeListsTheNinePorts)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    EXPECT_EQ(client_->request("GET /MANAGEMENT/ETHERNET"), ethernetPorts());
    // The controller module at 100 Mbit/s, seen by the link polling; no
    // port can be switched off or set to a mode.
    EXPECT_TRUE(
        waitFor("GET /MANAGEMENT/ETHERNET/CECU.Speed", "pr /MANAGEMENT/ETHERNET/CECU.Speed=2"));
    // The last PHY the polling reaches.
    EXPECT_TRUE(waitFor("GET /MANAGEMENT/ETHERNET/TRUNK2.Link",
                        "pr /MANAGEMENT/ETHERNET/TRUNK2.Link=true"));
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/ETHERNET/UP2.Link"),
              "pr /MANAGEMENT/ETHERNET/UP2.Link=false");
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/ETHERNET/CECU.Mode"),
              "pE /MANAGEMENT/ETHERNET/CECU.Mode %E002: Not exists");
}

TEST_F(FourSlotTest, WithoutTheSmiDeviceItServesEveryPortWithoutALink)
{
    core_.addStartupCommand("fault /dev/smi missing");
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    EXPECT_EQ(client_->request("GET /MANAGEMENT/ETHERNET"), ethernetPorts());
    for (const std::string& line : ethernetPorts()) {
        const std::string port = line.substr(3);
        EXPECT_EQ(client_->ask("GET " + port + ".Link"), "pr " + port + ".Link=false");
    }
    EXPECT_EQ(core_.transactions("switch "), Lines{});
    // The router room all the same.
    EXPECT_EQ(client_->ask("CALL /MEDIA/XP/AUDIO:switch(I1:O2)"), "mO /MEDIA/XP/AUDIO:switch=OK");
}

}  // namespace
