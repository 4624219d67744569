// A controller's view of what the daemon tells the boards it brings up and
// what it learns from them: the emulated EDIDs an input board receives, the
// sink EDIDs an output board reports and their way back to the input ports
// that emulate them, and the health a board reports under /HEALTH.
#include "DaemonSession.h"
#include "sim/BoardEmulator.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

constexpr int kPatienceMs = 30000;

class BoardInitSessionTest : public DaemonSession
{
protected:
    void seat(const std::string& command, const std::string& slot, const char* status)
    {
        ASSERT_EQ(chassis().send(command), "ok");
        ASSERT_TRUE(waitFor("GET /SYS/" + slot + ".Status", "pr /SYS/" + slot + ".Status=" + status,
                            kPatienceMs))
            << client_->ask("GET /SYS/" + slot + ".Status");
    }
    // The commands the slot's board received, without their signatures;
    // only those that hold the text when one is given.
    Lines received(const std::string& slot, const std::string& text = "")
    {
        Lines commands;
        for (const std::string& line : core_.transactions("board " + slot + " rx ")) {
            const size_t hash = line.find('#');
            const std::string command = hash != std::string::npos ? line.substr(hash + 1) : line;
            if (command.find(text) != std::string::npos) {
                commands.push_back(command);
            }
        }
        return commands;
    }
    ::testing::AssertionResult waitForReceived(const std::string& slot, const std::string& text,
                                               size_t count)
    {
        return awaitCount(
            slot + "'s commands with \"" + text + "\"", [&] { return received(slot, text).size(); },
            count);
    }
};

TEST_F(BoardInitSessionTest, AnInputBoardIsReadThenGetsTheEdidsOfItsPorts)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_NO_FATAL_FAILURE(
        seat("seat IB2 IB ZARN-4IB 2401-0102 73405501 v1.4.0b17", "IB2", "Operational"));
    // IB2's ports are the inputs 5 to 8.
    const std::string f48 = valueOf(client_->ask("GET /EDID/E/E5.Data"));
    ASSERT_EQ(f48.size(), 512u);
    ASSERT_TRUE(waitForReceived("IB2", "/EDID/E/", 8));

    Lines sequence;
    for (const std::string& command : received("IB2")) {
        if (command.rfind("GET /MANAGEMENT/UID", 0) == 0 ||
            command.rfind("GET /SYS/VALIDITY", 0) == 0 ||
            command.find("/EDID/E/") != std::string::npos) {
            sequence.push_back(command);
        }
    }
    Lines expected = {"GET /MANAGEMENT/UID.ProductName", "GET /MANAGEMENT/UID.SerialNumber",
                      "GET /MANAGEMENT/UID.PartNumber",  "GET /SYS/VALIDITY.VideoInput",
                      "GET /SYS/VALIDITY.VideoOutput",   "GET /SYS/VALIDITY.AudioInput",
                      "GET /SYS/VALIDITY.AudioOutput",   "GET /MANAGEMENT/UID/PACKAGE.Version"};
    for (const char* port : {"1", "2", "3", "4"}) {
        expected.push_back(std::string("SET /EDID/E/E") + port + ".Data=" + f48);
        // The image has no DisplayID block: its section digits are zero.
        expected.push_back(std::string("CALL /EDID/E/E") + port + ":setDisplayId(" +
                           std::string(252, '0') + ")");
    }
    EXPECT_EQ(sequence, expected);
    EXPECT_EQ(client_->ask("GET /SYS/IB2.PackageVersion"), "pr /SYS/IB2.PackageVersion=v1.4.0b17");
}

TEST_F(BoardInitSessionTest, ABoardInASlotOfAnotherKindIsToldNoEdid)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_NO_FATAL_FAILURE(seat("seat OB1 IB ZARN-4IB", "OB1", "In Wrong Slot"));
    ASSERT_NO_FATAL_FAILURE(seat("seat LS1 OB ZARN-4OB", "LS1", "In Wrong Slot"));
    EXPECT_TRUE(core_.awaitLoggedTimes(
        "Board inserted into wrong slot (Output Slot 1) (Board: ZARN-4IB)", 1));
    EXPECT_TRUE(core_.awaitLoggedTimes("Board inserted into wrong slot", 1));
    EXPECT_EQ(received("OB1", "GET /MANAGEMENT/UID/PACKAGE.Version").size(), 0u);
    for (const char* slot : {"OB1", "LS1"}) {
        EXPECT_EQ(received(slot, "GET /SYS/VALIDITY.AudioOutput").size(), 1u) << slot;
        EXPECT_EQ(received(slot, "/EDID").size(), 0u) << slot;
    }
}

TEST_F(BoardInitSessionTest, ANewSinkOnAnOutputIsLearnedAndReachesThePortsThatEmulateIt)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_NO_FATAL_FAILURE(seat("seat OB1 OB", "OB1", "Operational"));
    ASSERT_NO_FATAL_FAILURE(seat("seat IB2 IB", "IB2", "Operational"));
    // OB1's outputs 1 to 4 are the dynamic EDIDs D1 to D4.
    const std::string before = sim::BoardEmulator::edidImage(0x42);
    ASSERT_TRUE(waitFor("GET /EDID/D/D2.Validity", "pr /EDID/D/D2.Validity=true"));
    EXPECT_EQ(before.compare(0, 256, valueOf(client_->ask("GET /EDID/D/D2.Data"))), 0);

    // Input 6 (IB2's second port) emulates the sink of output 2.
    ASSERT_EQ(client_->ask("CALL /EDID:switch(D2:E6)"), "mO /EDID:switch=");
    ASSERT_TRUE(waitForReceived("IB2", "SET /EDID/E/E2.Data=" + before, 1));
    const size_t pushes = received("IB2", "SET /EDID/E/E2.Data=").size();

    ASSERT_EQ(chassis().send("board OB1 sink 2 7"), "ok");
    const std::string after = sim::BoardEmulator::edidImage(7);
    // The other half of the sink's EDID is read back.
    EXPECT_TRUE(waitForReceived("OB1", "GET /EDID/D/D2.DisplayId", 2));
    EXPECT_TRUE(waitFor("GET /EDID/D/D2.Data", "pr /EDID/D/D2.Data=" + after.substr(0, 256)))
        << client_->ask("GET /EDID/D/D2.Data");
    EXPECT_TRUE(waitForReceived("IB2", "SET /EDID/E/E2.Data=" + after, 1));
    EXPECT_EQ(received("IB2", "SET /EDID/E/E2.Data=").size(), pushes + 1);
    // The port still names the dynamic slot, whatever the sink.
    EXPECT_EQ(valueOf(client_->ask("GET /EDID.EdidStatus")).substr(0, 23),
              "F48;F48;F48;F48;F48;D2;");
    EXPECT_EQ(received("IB2", "SET /EDID/E/E1.Data=").size(), 1u);
}

TEST_F(BoardInitSessionTest, TheHealthMirrorFollowsTheBoardOverEveryReconnection)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_NO_FATAL_FAILURE(seat("seat IB2 IB ZARN-4IB 2401-0102", "IB2", "Operational"));
    EXPECT_EQ(client_->ask("GET /HEALTH/IB2.Temperature0"),
              "pr /HEALTH/IB2.Temperature0=41.00 C;0.00;70.00;0.00;80.00;41.00;41.00");
    EXPECT_EQ(client_->ask("GET /HEALTH/IB2.ProductName"), "pr /HEALTH/IB2.ProductName=ZARN-4IB");

    EXPECT_EQ(client_->ask("OPEN /HEALTH/IB2"), "o- /HEALTH/IB2");
    ASSERT_EQ(chassis().send("board IB2 health Temperature0 47"), "ok");
    EXPECT_EQ(client_->notifications(1),
              Lines{"CHG /HEALTH/IB2.Temperature0=47.00 C;0.00;70.00;0.00;80.00;41.00;47.00"});

    for (size_t round = 1; round <= 10; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(chassis().send("board IB2 close"), "ok");
        // Initialised again: its identity read once more.
        ASSERT_TRUE(waitForReceived("IB2", "GET /MANAGEMENT/UID.ProductName", round + 1));
        ASSERT_TRUE(waitFor("GET /SYS/IB2.Status", "pr /SYS/IB2.Status=Operational", kPatienceMs));
    }
    ASSERT_TRUE(waitFor("GET /HEALTH/IB2.Temperature0",
                        "pr /HEALTH/IB2.Temperature0=47.00 C;0.00;70.00;0.00;80.00;41.00;47.00"));
    const Lines all = client_->request("GET /HEALTH/IB2.*");
    for (const char* name :
         {"Temperature0", "Voltage0_5V0", "Voltage11_3V3", "TemperatureState", "VoltageState",
          "OverallHealthState", "Status", "ProductName", "SerialNumber", "PartNumber"}) {
        const std::string prefix = std::string("/HEALTH/IB2.") + name + "=";
        EXPECT_EQ(std::count_if(all.begin(), all.end(),
                                [&](const std::string& line) {
                                    return line.find(prefix) != std::string::npos;
                                }),
                  1)
            << name;
    }
    EXPECT_EQ(client_->ask("GET /HEALTH/IB2.SerialNumber"),
              "pr /HEALTH/IB2.SerialNumber=2401-0102");

    // The client that opened the mirror still hears of changes.
    ASSERT_EQ(chassis().send("board IB2 health Temperature0 52"), "ok");
    EXPECT_TRUE(heard("CHG /HEALTH/IB2.Temperature0=52.00 C;0.00;70.00;0.00;80.00;41.00;52.00"));
}

}  // namespace
