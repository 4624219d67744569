// The matrix daemon's internal Ethernet: the three switches programmed at
// start, and audio routes that a controller switches over BX3 carried as
// address-table entries of the switches, loaded again after a restart.
#include "ChassisControl.h"
#include "CoreSession.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A switch's address table as the chassis dumps it, in address order: the
// mDNS group, the audio streams, the remote-IP group; the two groups with
// the switch's ports.
std::string groups(const std::string& ports, const std::string& audio = "")
{
    return "000/01:00:5E:00:00:FB/7/" + ports + " " + (audio.empty() ? "" : audio + " ") +
           "000/01:00:5E:42:58:52/7/" + ports;
}

class SwitchFabricTest : public CoreSession
{
protected:
    // The chassis's dump of a switch's table ("atu 08"), without "ok ".
    std::string table(const std::string& unit, const std::string& address)
    {
        const std::string reply = ChassisControl(core_.sandbox()).send(unit + " " + address);
        return reply.compare(0, 3, "ok ") == 0 ? reply.substr(3) : reply;
    }
    // True once the switch's address table reads so.
    bool atuBecomes(const std::string& address, const std::string& entries)
    {
        return waitUntil([&] { return table("atu", address) == entries; });
    }
};

TEST_F(SwitchFabricTest, TheDaemonProgramsTheFabricAndCarriesAudioRoutesInIt)
{
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    // Without "enctrl" the uplinks are no members of the fabric's VLAN.
    EXPECT_EQ(table("vtu", "02"), "064/000/00/3000000");
    EXPECT_EQ(table("vtu", "04"), "064/000/00/00000000000");
    EXPECT_EQ(table("vtu", "08"), "064/000/00/00000003300");
    const std::vector<std::string> writes = core_.transactions("switch 04 1B 0C W ");
    EXPECT_NE(std::find(writes.begin(), writes.end(), "switch 04 1B 0C W 4FF7"), writes.end());
    EXPECT_EQ(table("atu", "02"), groups("03F"));
    EXPECT_EQ(table("atu", "04"), groups("4FF"));
    EXPECT_EQ(table("atu", "08"), groups("3FE"));

    // IB2's first stream goes to OB1, behind port 3 of switch 2.
    EXPECT_EQ(ask("CALL /MEDIA/XP/AUDIO:switch(I5:O1)"), "mO /MEDIA/XP/AUDIO:switch=OK");
    const std::string ib2 = "000/01:00:5E:00:08:40/7/208";
    EXPECT_TRUE(atuBecomes("08", groups("3FE", ib2))) << table("atu", "08");
    EXPECT_EQ(table("atu", "02"), groups("03F"));
    EXPECT_EQ(table("atu", "04"), groups("4FF"));
    EXPECT_TRUE(
        core_.awaitLogged("Audio XP: send new entry MAC ID: 0x840 switch: 2 port mask: 0x208"));

    // Two outputs of one board swap their inputs in one command: the board
    // keeps both streams.
    EXPECT_EQ(ask("CALL /MEDIA/XP/AUDIO:switch(I6:O2)"), "mO /MEDIA/XP/AUDIO:switch=OK");
    EXPECT_EQ(ask("CALL /MEDIA/XP/AUDIO:switch(I6:O1;I5:O2)"), "mO /MEDIA/XP/AUDIO:switch=OK");
    const std::string both = groups("3FE", ib2 + " 000/01:00:5E:00:08:41/7/208");
    EXPECT_TRUE(atuBecomes("08", both)) << table("atu", "08");

    // Restarted, the AUDIO layer loads its stored routes into the new chips.
    ASSERT_NO_FATAL_FAILURE(restartDaemon());
    EXPECT_TRUE(atuBecomes("08", both)) << table("atu", "08");
    EXPECT_EQ(table("atu", "04"), groups("4FF"));
    EXPECT_EQ(ask("CALL /MEDIA/XP/AUDIO:switch(0:O1;0:O2)"), "mO /MEDIA/XP/AUDIO:switch=OK");
    // A stream without a port keeps its entry with the trunk port alone.
    EXPECT_TRUE(
        atuBecomes("08", groups("3FE", "000/01:00:5E:00:08:40/7/200 000/01:00:5E:00:08:41/7/200")))
        << table("atu", "08");
}

TEST_F(SwitchFabricTest, ASwitchTheFabricRefusesAnswersAnErrorAndLeavesTheOutputAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    const std::string status = "GET /MEDIA/XP/AUDIO.DestinationConnectionStatus";
    const std::string before = ask(status);
    ASSERT_EQ(before.compare(0, 53, "pr /MEDIA/XP/AUDIO.DestinationConnectionStatus=0;0;0;"), 0)
        << before;
    // OB1 lies behind switch 2. A busy address table refuses one load; the
    // same request works once it is free again.
    ChassisControl chassis(core_.sandbox());
    ASSERT_EQ(chassis.send("fault switch:08:atu busy 1"), "ok");
    EXPECT_EQ(ask("CALL /MEDIA/XP/AUDIO:switch(I5:O2)"),
              "mE /MEDIA/XP/AUDIO:switch %E010: Internal error");
    EXPECT_EQ(ask(status), before);
    EXPECT_EQ(table("atu", "08"), groups("3FE"));
    EXPECT_EQ(ask("CALL /MEDIA/XP/AUDIO:switch(I5:O2)"), "mO /MEDIA/XP/AUDIO:switch=OK");
    const std::string carried = ask(status);
    EXPECT_EQ(carried.substr(0, 54), "pr /MEDIA/XP/AUDIO.DestinationConnectionStatus=0;I5;0;");
    EXPECT_TRUE(atuBecomes("08", groups("3FE", "000/01:00:5E:00:08:40/7/208")))
        << table("atu", "08");

    // An address table whose operations never finish: the output keeps what
    // the switch still carries to it.
    ASSERT_EQ(chassis.send("fault switch:08:atu stuck"), "ok");
    EXPECT_EQ(ask("CALL /MEDIA/XP/AUDIO:switch(I4:O2)"),
              "mE /MEDIA/XP/AUDIO:switch %E010: Internal error");
    EXPECT_TRUE(
        core_.awaitLogged("Audio XP: failed to load MAC ID: 0x803 switch: 2 port mask: 0x208"));
    EXPECT_TRUE(core_.awaitLogged("AUDIO XP: output 2 refused by the hardware"));
    EXPECT_EQ(ask(status), carried);
}

TEST_F(SwitchFabricTest, WithTheControlNetworkEveryPortIsAMember)
{
    std::vector<std::string> arguments = core_.defaultArguments();
    arguments.push_back("--enctrl");
    ASSERT_TRUE(core_.startWith(arguments));
    ASSERT_TRUE(core_.waitForPort()) << core_.output();
    EXPECT_EQ(table("vtu", "02"), "064/000/00/0000000");
    EXPECT_EQ(table("vtu", "08"), "064/000/00/00000000000");
    EXPECT_EQ(core_.output().find("Failed to set CECU port fixed 100Mbps"), std::string::npos);
}

TEST_F(SwitchFabricTest, TheProductionBuildProgramsTheFabricAsWithTheControlNetwork)
{
    CoreProcess production(ZARN_CORE_PRODUCTION_PATH);
    ASSERT_TRUE(production.start());
    ASSERT_TRUE(production.waitForPort()) << production.output();
    ChassisControl chassis(production.sandbox());
    EXPECT_EQ(chassis.send("vtu 08"), "ok 064/000/00/00000000000");
    EXPECT_EQ(chassis.send("atu 04"), "ok " + groups("4FF"));
}

}  // namespace
