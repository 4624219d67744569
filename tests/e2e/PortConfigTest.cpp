// A controller's switches as the destination boards hear of them: the
// link settings a video output gets from its source, the stream an audio
// destination picks up, and an output board's own changes forced back.
#include "DaemonSession.h"
#include "support/WaitUntil.h"

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

class PortConfigTest : public DaemonSession
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startAndConnect());
        for (const char* slot : {"IB1", "OB1", "OB2"}) {
            const std::string kind = std::string(slot).substr(0, 2);
            ASSERT_EQ(chassis().send(std::string("seat ") + slot + " " + kind), "ok");
        }
        for (const char* slot : {"IB1", "OB1", "OB2"}) {
            const std::string status = std::string("GET /SYS/") + slot + ".Status";
            ASSERT_TRUE(waitFor(status, "pr /SYS/" + std::string(slot) + ".Status=Operational"))
                << client_->ask(status);
        }
    }
    // The SETs the slot's board received on the node, without signatures.
    Lines sets(const std::string& slot, const std::string& node)
    {
        Lines commands;
        const std::string wanted = "SET " + node + ".";
        for (const std::string& line : core_.transactions("board " + slot + " rx ")) {
            const size_t at = line.find(wanted);
            if (at != std::string::npos) {
                commands.push_back(line.substr(at));
            }
        }
        return commands;
    }
    bool waitForSets(const std::string& slot, const std::string& node, size_t count)
    {
        return waitUntil([&] { return sets(slot, node).size() >= count; });
    }
    // A board's own change, and the daemon's record of having heard it.
    void boardChanges(const std::string& slot, const std::string& node, const std::string& property,
                      const std::string& value, const std::string& logged)
    {
        const int before = core_.countLogged(logged, 0);
        ASSERT_EQ(chassis().send("board " + slot + " set " + node + " " + property + " " + value),
                  "ok");
        ASSERT_TRUE(waitUntil([&] { return core_.countLogged(logged, 20) > before; })) << logged;
    }
};

TEST_F(PortConfigTest, AVideoOutputFollowsItsSourceAndIsForcedBack)
{
    ASSERT_NO_FATAL_FAILURE(boardChanges("IB1", "/MEDIA/VIDEO/I1", "Scrambling", "true",
                                         "Scrambling changed on [I1] to [true]"));
    EXPECT_EQ(client_->ask("CALL /MEDIA/XP/VIDEO:switch(I1:O6)"), "mO /MEDIA/XP/VIDEO:switch=OK");
    // Output 6 is the second port of OB2. Both required levels are 0: no
    // HdcpRequiredElevation goes out.
    ASSERT_TRUE(waitForSets("OB2", "/MEDIA/VIDEO/O2", 2));
    EXPECT_EQ(sets("OB2", "/MEDIA/VIDEO/O2"),
              (Lines{"SET /MEDIA/VIDEO/O2.SetScramble=true",
                     "SET /MEDIA/VIDEO/O2.SetTmdsClockRate=false"}));
    EXPECT_TRUE(sets("OB1", "/MEDIA/VIDEO/O").empty());

    // A board that initialises gets everything of its connected outputs,
    // the level included, while it is still Initializing.
    ASSERT_EQ(chassis().send("board OB2 close"), "ok");
    ASSERT_TRUE(waitForSets("OB2", "/MEDIA/VIDEO/O2", 5));
    {
        const Lines pushed = sets("OB2", "/MEDIA/VIDEO/O2");
        EXPECT_EQ(Lines(pushed.begin() + 2, pushed.end()),
                  (Lines{"SET /MEDIA/VIDEO/O2.SetScramble=true",
                         "SET /MEDIA/VIDEO/O2.SetTmdsClockRate=false",
                         "SET /MEDIA/VIDEO/O2.HdcpRequiredElevation=0"}));
    }
    ASSERT_TRUE(waitFor("GET /SYS/OB2.Status", "pr /SYS/OB2.Status=Operational"));

    // A disconnection leaves the board with its last values.
    EXPECT_EQ(client_->ask("CALL /MEDIA/XP/VIDEO:switch(0:O6)"), "mO /MEDIA/XP/VIDEO:switch=OK");
    EXPECT_EQ(sets("OB2", "/MEDIA/VIDEO/O2").size(), 5u);

    ASSERT_NO_FATAL_FAILURE(boardChanges("OB2", "/MEDIA/VIDEO/O2", "SetScramble", "false",
                                         "SetScramble on [O6] changed to [false]"));
    ASSERT_TRUE(waitForSets("OB2", "/MEDIA/VIDEO/O2", 7));
    const Lines forced = sets("OB2", "/MEDIA/VIDEO/O2");
    EXPECT_EQ(Lines(forced.begin() + 5, forced.end()),
              (Lines{"SET /MEDIA/VIDEO/O2.SetScramble=true",
                     "SET /MEDIA/VIDEO/O2.SetTmdsClockRate=false"}));
    EXPECT_EQ(valueOf(client_->ask("GET /SYS/OB2/MNT/MEDIA/VIDEO/O2.SetScramble")), "true");

    // The record's own value, however the board spells it, is left alone.
    ASSERT_NO_FATAL_FAILURE(boardChanges("OB2", "/MEDIA/VIDEO/O2", "SetScramble", "1",
                                         "PropertyChange [OB2][/MEDIA/VIDEO/O2][SetScramble][1]"));
    EXPECT_EQ(sets("OB2", "/MEDIA/VIDEO/O2").size(), 7u);
}

TEST_F(PortConfigTest, AnAudioDestinationGetsWhatChangedOfItsSourceAndIsEnabled)
{
    EXPECT_EQ(client_->ask("CALL /MEDIA/XP/AUDIO:switch(I1:O1)"), "mO /MEDIA/XP/AUDIO:switch=OK");
    ASSERT_TRUE(waitForSets("OB1", "/MEDIA/AUDIO/D1", 1));
    {
        const Lines first = sets("OB1", "/MEDIA/AUDIO/D1");
        EXPECT_EQ(first.back(), "SET /MEDIA/AUDIO/D1.Enable=true");
    }
    const size_t before = sets("OB1", "/MEDIA/AUDIO/D1").size();
    ASSERT_NO_FATAL_FAILURE(boardChanges("IB1", "/MEDIA/AUDIO/S1", "Channels", "3",
                                         "Audio PC: Channels changed to 3 for port 1"));
    ASSERT_TRUE(waitForSets("OB1", "/MEDIA/AUDIO/D1", before + 2));
    Lines all = sets("OB1", "/MEDIA/AUDIO/D1");
    EXPECT_EQ(
        Lines(all.begin() + static_cast<long>(before), all.end()),
        (Lines{"SET /MEDIA/AUDIO/D1.SourceChannelMask=3", "SET /MEDIA/AUDIO/D1.Enable=true"}));

    // A second source whose nine values equal what the destination holds.
    for (const char* field : {"PortId 1", "Channels 3"}) {
        ASSERT_EQ(chassis().send(std::string("board IB1 set /MEDIA/AUDIO/S2 ") + field), "ok");
    }
    ASSERT_TRUE(waitFor("GET /SYS/IB1/MNT/MEDIA/AUDIO/S2.Channels",
                        "pr /SYS/IB1/MNT/MEDIA/AUDIO/S2.Channels=3"));
    ASSERT_TRUE(waitUntil(
        [&] { return core_.countLogged("Audio PC: Channels changed to 3 for port 2", 20) > 0; }));
    const size_t held = sets("OB1", "/MEDIA/AUDIO/D1").size();
    EXPECT_EQ(client_->ask("CALL /MEDIA/XP/AUDIO:switch(I2:O1)"), "mO /MEDIA/XP/AUDIO:switch=OK");
    ASSERT_TRUE(waitForSets("OB1", "/MEDIA/AUDIO/D1", held + 1));
    all = sets("OB1", "/MEDIA/AUDIO/D1");
    EXPECT_EQ(Lines(all.begin() + static_cast<long>(held), all.end()),
              (Lines{"SET /MEDIA/AUDIO/D1.Enable=true"}));
}

}  // namespace
