// A controller's session with the EDID memory: the /EDID tree, switching
// the emulated EDIDs of the input ports (which IB1's emulator receives),
// user EDIDs in the database, and what a restart reads back.
#include "DaemonSession.h"
#include "support/SqlProbe.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Joins with ";" between entries and none at the ends, as EdidStatus lists its ports in order:
// repeated("F48", 3) gives "F48;F48;F48", and a count of 0 gives "".
std::string repeated(const std::string& id, unsigned count)
{
    std::string text;
    for (unsigned i = 0; i < count; ++i) {
        text += (i == 0 ? "" : ";") + id;
    }
    return text;
}

class EdidTest : public DaemonSession
{
protected:
    // The program is a parameter so that a derived fixture can run the same helpers against
    // another build.
    explicit EdidTest(std::string program = ZARN_CORE_PATH) : DaemonSession(std::move(program)) {}

    // An ASSERT in here returns only from this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test too.
    void startWithIb1()
    {
        ASSERT_NO_FATAL_FAILURE(startAndConnect());
        ASSERT_EQ(chassis().send("seat IB1 IB"), "ok");
        ASSERT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational"))
            << client_->ask("GET /SYS/IB1.Status");
        // Once up, the board gets each of its four ports' EDID and DisplayID,
        // which may reach it after its status reads Operational; the tests
        // count the commands that come after.
        ASSERT_TRUE(waitForEdidCommands(8));
    }
    // The commands IB1's emulator received for /EDID/E, signatures cut off.
    Lines edidCommands()
    {
        // Built anew from the board's record on each call. Tests note the size before an action
        // and read from that index on, so the pushes of the start don't mix with those of the
        // action.
        Lines commands;
        for (const std::string& line : core_.transactions("board IB1 rx ")) {
            // What follows the first '#' is the bare command; a line without one is kept whole.
            const size_t hash = line.find('#');
            const std::string command = hash != std::string::npos ? line.substr(hash + 1) : line;
            if (command.find("/EDID/E/") != std::string::npos) {
                commands.push_back(command);
            }
        }
        return commands;
    }
    ::testing::AssertionResult waitForEdidCommands(size_t count)
    {
        return awaitCount(
            "IB1's EDID commands", [&] { return edidCommands().size(); }, count);
    }
    SqlProbe::Rows query(const std::string& sql)
    {
        // The probe lives for this one query, so none stays around while the daemon goes on using
        // its database.
        SqlProbe probe(core_.databasePath());
        return probe.query(sql);
    }
};

TEST_F(EdidTest, TheTreeShowsTheFourKindsOfEdidMemory)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    EXPECT_EQ(client_->request("GET /EDID"),
              (Lines{"n- /EDID/F", "n- /EDID/D", "n- /EDID/U", "n- /EDID/E"}));
    EXPECT_EQ(client_->ask("GET /EDID/F.EdidCount"), "pr /EDID/F.EdidCount=95");
    EXPECT_EQ(client_->ask("GET /EDID/U.EdidCount"), "pr /EDID/U.EdidCount=100");
    // rfind with position 0 is a starts-with test: F25 must answer with an error, whatever its
    // text.
    EXPECT_EQ(client_->ask("GET /EDID/F/F25.Validity").rfind("pE ", 0), 0u);
    EXPECT_EQ(client_->ask("GET /EDID.EdidStatus"), "pr /EDID.EdidStatus=" + repeated("F48", 24));
    EXPECT_EQ(client_->ask("GET /EDID/F/F48.PreferredResolution"),
              "pr /EDID/F/F48.PreferredResolution=1920x1080p60.00Hz");
    // A start on a fresh sandbox must not take the fallback for missing EDIDs.
    EXPECT_EQ(core_.countLogged("does not exist on port"), 0);
}

TEST_F(EdidTest, ASwitchIsAnnouncedOnceAndReachesTheInputBoard)
{
    ASSERT_NO_FATAL_FAILURE(startWithIb1());
    const std::string f48 = valueOf(client_->ask("GET /EDID/F/F48.Data"));
    // 512 hex digits are 256 bytes. The first 16 digits below are the fixed EDID header; the next
    // four are the manufacturer field.
    ASSERT_EQ(f48.size(), 512u);
    ASSERT_EQ(f48.substr(0, 20), "00FFFFFFFFFFFF000B12");
    const size_t before = edidCommands().size();
    // Opened before the switch, so that its announcement reaches this client.
    EXPECT_EQ(client_->ask("OPEN /EDID"), "o- /EDID");
    // Items are source:destination, split by ";". Both land in one announcement: entry 1 stays
    // F48, entry 2 becomes U1, and the other 22 keep F48.
    EXPECT_EQ(client_->ask("CALL /EDID:switch(F48:E1;U1:E2)"), "mO /EDID:switch=");
    const std::string status = "F48;U1;" + repeated("F48", 22);
    EXPECT_EQ(client_->notifications(1), Lines{"CHG /EDID.EdidStatus=" + status});

    // Two ports with two commands each, the data and then setDisplayId.
    ASSERT_TRUE(waitForEdidCommands(before + 4));
    const Lines all = edidCommands();
    const Lines commands(all.begin() + static_cast<long>(before), all.end());
    // U1 holds nothing yet, so E2 gets 512 zero digits, that is 256 zero bytes, rather than no
    // command.
    EXPECT_EQ(commands, (Lines{"SET /EDID/E/E1.Data=" + f48, "CALL /EDID/E/E1:setDisplayId()",
                               "SET /EDID/E/E2.Data=" + std::string(512, '0'),
                               "CALL /EDID/E/E2:setDisplayId()"}));

    // Refused items change nothing; empty ones succeed.
    EXPECT_EQ(client_->ask("CALL /EDID:switch(E1:E2)"), "mE /EDID:switch %E004: Invalid value");
    EXPECT_EQ(client_->ask("CALL /EDID:switchAll(E1)"), "mE /EDID:switchAll %E004: Invalid value");
    EXPECT_EQ(client_->ask("CALL /EDID:copy()"), "mO /EDID:copy=");
    EXPECT_EQ(client_->ask("CALL /EDID:delete()"), "mO /EDID:delete=");
    // The same status as after the switch shows that neither the refused nor the empty calls
    // touched it.
    EXPECT_EQ(client_->ask("GET /EDID.EdidStatus"), "pr /EDID.EdidStatus=" + status);
    EXPECT_EQ(client_->ask("GET /EDID/U/U1.Validity"), "pr /EDID/U/U1.Validity=false");
}

TEST_F(EdidTest, UserEdidsAreStoredAndPushedToThePortsThatUseThem)
{
    ASSERT_NO_FATAL_FAILURE(startWithIb1());
    EXPECT_EQ(client_->ask("CALL /EDID:copy(F48:U1)"), "mO /EDID:copy=");
    EXPECT_EQ(client_->ask("GET /EDID/U/U1.PreferredResolution"),
              "pr /EDID/U/U1.PreferredResolution=1920x1080p60.00Hz");
    // Slots count from 0, so U1 is slot 0. Its DisplayID row exists too, but with NULL as data.
    EXPECT_EQ(query("SELECT slot, length(data) FROM edids;"), (SqlProbe::Rows{{"0", "256"}}));
    EXPECT_EQ(query("SELECT data FROM displayids WHERE slot = 0;"), (SqlProbe::Rows{{"NULL"}}));

    // Switched before the OPEN, so this change of EdidStatus is not among the notifications
    // checked at the end.
    EXPECT_EQ(client_->ask("CALL /EDID:switch(U1:E3)"), "mO /EDID:switch=");
    EXPECT_EQ(client_->ask("OPEN /EDID"), "o- /EDID");
    const std::string f1 = valueOf(client_->ask("GET /EDID/F/F1.Data"));
    const std::string u1 = valueOf(client_->ask("GET /EDID/U/U1.Data"));
    // Too short, or longer than any image (also beyond what a binary value
    // takes): the same refusal.
    for (const std::string& wrong :
         {u1.substr(0, 510), std::string(4000, '0'), std::string(6000, '0')}) {
        // The first value is 255 bytes, one short of the 256 that U1 holds; the others are 2000
        // and 3000 bytes.
        EXPECT_EQ(client_->ask("CALL /EDID/U/U1:setData(" + wrong + ")"),
                  "mE /EDID/U/U1:setData %E004: Invalid value")
            << wrong.size() << " digits";
    }
    const size_t before = edidCommands().size();
    EXPECT_EQ(client_->ask("CALL /EDID/U/U1:setData(" + f1 + ")"), "mO /EDID/U/U1:setData=");
    // Only E3 uses U1, so one port's two commands are due. The ASSERT also guards the index below,
    // which would run past the end if nothing had come.
    ASSERT_TRUE(waitForEdidCommands(before + 2));
    // The board gets bytes 0-255 whatever the EDID's length.
    EXPECT_EQ(edidCommands()[before],
              "SET /EDID/E/E3.Data=" + f1 + std::string(512 - f1.size(), '0'));
    // The port's entry stayed: no announcement of the status up to the
    // answer of a later request, which comes after any the write made.
    EXPECT_EQ(client_->ask("GET /EDID/U/U1.Validity"), "pr /EDID/U/U1.Validity=true");
    for (const std::string& line : client_->notifications()) {
        EXPECT_EQ(line.find("EdidStatus"), std::string::npos) << line;
    }

    // The second start runs on the same sandbox, so what it answers comes from storage. The old
    // connection ended with the daemon, hence a new client.
    ASSERT_EQ(core_.terminate(), 0);
    ASSERT_TRUE(core_.start());
    ASSERT_TRUE(core_.waitForPort()) << core_.output();
    client_ = std::make_unique<Bx3Client>(core_.connect());
    EXPECT_EQ(client_->ask("GET /EDID/U/U1.Data"), "pr /EDID/U/U1.Data=" + f1);
    // E3 is the third entry: two F48, U1, then 21 more make 24.
    EXPECT_EQ(client_->ask("GET /EDID.EdidStatus"),
              "pr /EDID.EdidStatus=F48;F48;U1;" + repeated("F48", 21));
}

TEST_F(EdidTest, AStoredStatusThatNamesMissingEdidsFallsBack)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    // Stores a status for the UPDATE to change; an UPDATE that matches no row would succeed and
    // alter nothing. With F2 on port 2, an F48 read there later can't be a leftover.
    ASSERT_EQ(client_->ask("CALL /EDID:switch(F2:E2)"), "mO /EDID:switch=");
    ASSERT_EQ(core_.terminate(), 0);
    {
        // Edited while the daemon is down, and the scope closes the probe before the next start.
        SqlProbe probe(core_.databasePath());
        ASSERT_TRUE(probe.run("UPDATE props SET value = 'D30;F200;U1' WHERE prop = 'EdidStatus';"));
    }
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    // D30 and F200 (F has 95) become F48, while U1 stays although it is empty. The 21 ports
    // without a stored entry read F48 as well.
    EXPECT_EQ(client_->ask("GET /EDID.EdidStatus"),
              "pr /EDID.EdidStatus=F48;F48;U1;" + repeated("F48", 21));
    EXPECT_TRUE(core_.awaitLoggedTimes(
        "Emulated EDID D30 does not exist on port 1, using F48 instead.", 1));
}

// The 4-slot frame starts its EDID memory before its boards exist.
class FourSlotEdidTest : public EdidTest
{
protected:
    FourSlotEdidTest() : EdidTest(ZARN_CORESF_PATH) {}
    // Unlike edidCommands, takes any slot and keeps lines whole with their prefix, which is enough
    // to tell whether a board got any.
    Lines edidCommandsOf(const std::string& slot)
    {
        Lines commands;
        for (const std::string& line : core_.transactions("board " + slot + " rx ")) {
            if (line.find("/EDID/E/") != std::string::npos) {
                commands.push_back(line);
            }
        }
        return commands;
    }
};

TEST_F(FourSlotEdidTest, PortsShowTheirEdidAndOnlyTheInputBoardGetsOne)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    // No board existed at the first push, yet every port shows its EDID.
    EXPECT_EQ(client_->ask("GET /EDID/E/E1.PreferredResolution"),
              "pr /EDID/E/E1.PreferredResolution=1920x1080p60.00Hz");
    EXPECT_EQ(client_->ask("GET /EDID/E/E8.Validity"), "pr /EDID/E/E8.Validity=true");
    ASSERT_EQ(chassis().send("seat OB1 OB"), "ok");
    ASSERT_EQ(chassis().send("seat IB1 IB"), "ok");
    // Both boards must be up before the switch, or OB1's empty list would prove nothing.
    ASSERT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational"));
    ASSERT_TRUE(waitFor("GET /SYS/OB1.Status", "pr /SYS/OB1.Status=Operational"));
    EXPECT_EQ(client_->ask("CALL /EDID:switch(F1:E4)"), "mO /EDID:switch=");
    EXPECT_EQ(client_->ask("CALL /EDID:switch(F1:E5)"), "mE /EDID:switch %E007: Access denied");
    // Waits for IB1's commands first, so that OB1 is checked after pushes have gone out.
    ASSERT_TRUE(waitForEdidCommands(2));
    EXPECT_TRUE(edidCommandsOf("OB1").empty());
    // E4 took F1, and the refused E5 kept F48. The status still has 24 entries on this frame.
    EXPECT_EQ(client_->ask("GET /EDID.EdidStatus"),
              "pr /EDID.EdidStatus=F48;F48;F48;F1;" + repeated("F48", 20));
}

}  // namespace
