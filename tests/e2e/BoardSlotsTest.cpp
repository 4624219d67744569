// A controller's view of the frame's boards while the chassis seats, resets
// and holds emulated boards in the control network: the slots under /SYS,
// their reset lines on the frame's expander and the time the controller
// broadcasts to them.
#include "DaemonSession.h"
#include "support/SqlProbe.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// IB1's presence and reset line is pin 5 of the expander: bit 5 of its
// first direction (06, set: input) and output (02) registers.
constexpr int kIb1Bit = 1 << 5;

class BoardSlotsTest : public DaemonSession
{
protected:
    void seatIb1()
    {
        ASSERT_EQ(chassis().send("seat IB1 IB"), "ok");
        ASSERT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational"))
            << client_->ask("GET /SYS/IB1.Status");
    }
    int expanderRegister(const char* reg) { return chassis().peek("i2c-2", "20", reg); }
    ::testing::AssertionResult waitForBit(const char* reg, int bit, bool set)
    {
        return awaitValue(
            std::string("bit ") + std::to_string(bit) + " of expander register " + reg +
                (set ? " set" : " clear"),
            [&] { return expanderRegister(reg); },
            [&](int value) { return ((value & bit) != 0) == set; });
    }
    void seatLs1(const std::string& command)
    {
        ASSERT_EQ(chassis().send(command), "ok");
        ASSERT_TRUE(waitFor("GET /SYS/LS1.Status", "pr /SYS/LS1.Status=Operational"))
            << client_->ask("GET /SYS/LS1.Status");
    }
    // The address-table loads of LS1's streams from the transaction `from` on.
    Lines ls1Loads(size_t from) const
    {
        const Lines all = core_.transactions();
        Lines loads;
        for (size_t i = from; i < all.size(); ++i) {
            if (all[i].find(" atu load 000 01:00:5E:00:0C:") != std::string::npos) {
                loads.push_back(all[i]);
            }
        }
        return loads;
    }
    SqlProbe::Rows storedAudioRoutes()
    {
        SqlProbe probe(core_.databasePath());
        return probe.query(
            "SELECT * FROM crosspoint_state WHERE layer='AUDIO' ORDER BY dst_port_id;");
    }
    static std::string join(const Lines& lines)
    {
        std::string text;
        for (const std::string& line : lines) {
            text += line + "\n";
        }
        return text;
    }
    Lines timeSyncs()
    {
        Lines lines;
        for (const std::string& line : core_.transactions()) {
            if (line.compare(0, 12, "timesync rx ") == 0) {
                lines.push_back(line.substr(12));
            }
        }
        return lines;
    }
};

TEST_F(BoardSlotsTest, ASeatedBoardIsConnectedAtItsEmulatedAddress)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    EXPECT_TRUE(waitFor("GET /SYS/OB3.Status", "pr /SYS/OB3.Status=Not present"));
    ASSERT_NO_FATAL_FAILURE(seatIb1());

    EXPECT_EQ(client_->ask("GET /SYS/IB1.IpAddress"), "pr /SYS/IB1.IpAddress=172.16.16.100");
    EXPECT_TRUE(core_.awaitLoggedTimes("Connection opened to [IB1] [172.16.16.100:6107]", 1));
    EXPECT_TRUE(
        core_.awaitLoggedTimes("Board [IB1] added to Communication Queue [172.16.16.100:6107]", 1));

    ASSERT_EQ(chassis().send("unseat IB1"), "ok");
    EXPECT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Not present"));
    EXPECT_TRUE(core_.awaitLoggedTimes("Connection closed [IB1] [172.16.16.100:6107]", 1));
    EXPECT_EQ(chassis().send("seat IB9 IB"), "error no slot IB9");
    EXPECT_EQ(chassis().send("seat IB2 XB"), "error unknown board kind XB");
}

TEST_F(BoardSlotsTest, TheSlotShowsTheIdentityItsBoardReports)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    // As tools/run seats its boards.
    ASSERT_EQ(chassis().send("seat IB2 IB ZARN-4IB 2401-0102 73405501 v1.4.0b17"), "ok");
    ASSERT_TRUE(waitFor("GET /SYS/IB2.Status", "pr /SYS/IB2.Status=Operational"))
        << client_->ask("GET /SYS/IB2.Status");

    EXPECT_EQ(client_->ask("GET /SYS/IB2.ProductName"), "pr /SYS/IB2.ProductName=ZARN-4IB");
    EXPECT_EQ(client_->ask("GET /SYS/IB2.SerialNumber"), "pr /SYS/IB2.SerialNumber=2401-0102");
    EXPECT_EQ(client_->ask("GET /SYS/IB2.PartNumber"), "pr /SYS/IB2.PartNumber=73405501");
    EXPECT_EQ(client_->ask("GET /SYS/IB2.PackageVersion"), "pr /SYS/IB2.PackageVersion=v1.4.0b17");
    const Lines received = core_.transactions("board IB2 rx ");
    for (const char* read : {"GET /MANAGEMENT/UID.ProductName", "GET /SYS/VALIDITY.AudioOutput",
                             "GET /MANAGEMENT/UID/PACKAGE.Version"}) {
        EXPECT_EQ(std::count_if(received.begin(), received.end(),
                                [&](const std::string& line) {
                                    return line.find(read) != std::string::npos;
                                }),
                  1)
            << read;
    }

    // An output board in an input slot is told nothing further.
    ASSERT_EQ(chassis().send("seat IB3 OB ZARN-4OB"), "ok");
    EXPECT_TRUE(waitFor("GET /SYS/IB3.Status", "pr /SYS/IB3.Status=In Wrong Slot"));
    EXPECT_TRUE(core_.awaitLoggedTimes(
        "Board inserted into wrong slot (Input Slot 3) (Board: ZARN-4OB)", 1));
}

TEST_F(BoardSlotsTest, AResetPulsesTheSlotLineAndTheBoardComesBack)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_NO_FATAL_FAILURE(seatIb1());

    EXPECT_EQ(client_->ask("CALL /SYS/IB1:reset()"), "mO /SYS/IB1:reset=");
    EXPECT_EQ(client_->ask("GET /SYS/IB1.Status"), "pr /SYS/IB1.Status=Reset");
    // An output driven low, then high, then an input again.
    EXPECT_EQ(expanderRegister("06") & kIb1Bit, 0);
    EXPECT_EQ(expanderRegister("02") & kIb1Bit, 0);
    EXPECT_TRUE(waitForBit("06", kIb1Bit, true));
    EXPECT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational"));
    EXPECT_TRUE(core_.awaitLoggedTimes("Board [IB1] added to Communication Queue", 2));
}

TEST_F(BoardSlotsTest, TheDebugHoldKeepsTheBoardInResetUntilReleased)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_NO_FATAL_FAILURE(seatIb1());

    EXPECT_EQ(client_->ask("SET /SYS/IB1/DEBUG.setReset=false"),
              "pw /SYS/IB1/DEBUG.setReset=false");
    EXPECT_EQ(client_->ask("GET /SYS/IB1.Status"), "pr /SYS/IB1.Status=Debug");
    EXPECT_EQ(expanderRegister("06") & kIb1Bit, 0);
    EXPECT_EQ(expanderRegister("02") & kIb1Bit, 0);

    EXPECT_EQ(client_->ask("SET /SYS/IB1/DEBUG.setReset=true"), "pw /SYS/IB1/DEBUG.setReset=true");
    EXPECT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational"));

    EXPECT_EQ(client_->ask("CALL /SYS/OB3/DEBUG:updateFirmware()"),
              "mE /SYS/OB3/DEBUG:updateFirmware %E006: Illegal operation");
}

TEST_F(BoardSlotsTest, TheControllersTimeReachesTheBoardsEveryTenSeconds)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    // The first goes out at once, each next one past a multiple of 10 s of
    // the clock: two full periods take up to 20 s.
    ASSERT_TRUE(awaitCount(
        "time syncs", [&] { return timeSyncs().size(); }, 3));
    const Lines syncs = timeSyncs();
    // "01 b0 b1 b2 b3 00": the count, little-endian.
    auto count = [](const std::string& bytes) {
        EXPECT_EQ(bytes.size(), 17u) << bytes;
        EXPECT_EQ(bytes.compare(0, 3, "01 "), 0) << bytes;
        EXPECT_EQ(bytes.compare(15, 2, "00"), 0) << bytes;
        unsigned long value = 0;
        for (int i = 3; i >= 0; --i) {
            const std::string byte = bytes.substr(3 + 3 * static_cast<size_t>(i), 2);
            value = value << 8 | std::strtoul(byte.c_str(), nullptr, 16);
        }
        return value;
    };
    const unsigned long first = count(syncs[0]);
    const unsigned long second = count(syncs[1]);
    const unsigned long third = count(syncs[2]);
    EXPECT_GT(second, first);
    EXPECT_GT(third, second);
    // About 10 s apart, however late a pass of the board manager came.
    EXPECT_GE(third - second, 8000u);
    EXPECT_LE(third - second, 12000u);
}

TEST_F(BoardSlotsTest, AnExtenderOutputBoardHasItsExtenderWhileOperational)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    for (const char* slot : {"OB1", "OB2", "OB3", "OB4", "OB5", "OB6"}) {
        EXPECT_TRUE(
            core_.awaitLoggedTimes(std::string("Creating board slot watcher for ") + slot, 1))
            << slot;
    }
    ASSERT_EQ(chassis().send("seat OB3 OB ZARN-VYR-4OB 2401-0301 73418806 v1.4.0b17"), "ok");
    ASSERT_TRUE(waitFor("GET /SYS/OB3.Status", "pr /SYS/OB3.Status=Operational"))
        << client_->ask("GET /SYS/OB3.Status");
    EXPECT_EQ(client_->ask("GET /SYS/OB3.PartNumber"), "pr /SYS/OB3.PartNumber=73418806");
    // The log lines come over the log socket, after the answers.
    const auto logged = [this](const char* line, int count) {
        return core_.awaitLoggedTimes(line, count);
    };
    EXPECT_TRUE(logged("BoardSlotWatcher_OB3;0x00000000;Board state changed [6]", 1));
    EXPECT_TRUE(logged("VyrOutputBoard created for OB3", 1));
    EXPECT_EQ(core_.countLogged("VyrOutputBoard deleted for OB3"), 0);

    // The reset is the next state: the extender goes, and comes back with
    // the board.
    EXPECT_EQ(client_->ask("CALL /SYS/OB3:reset()"), "mO /SYS/OB3:reset=");
    EXPECT_TRUE(logged("BoardSlotWatcher_OB3;0x00000000;Board state changed [7]", 1));
    EXPECT_TRUE(logged("VyrOutputBoard deleted for OB3", 1));
    ASSERT_TRUE(waitFor("GET /SYS/OB3.Status", "pr /SYS/OB3.Status=Operational"));
    EXPECT_TRUE(logged("VyrOutputBoard created for OB3", 2));

    // Another output board: the watcher sees it, no extender.
    ASSERT_EQ(chassis().send("seat OB4 OB ZARN-4OB 2401-0401 73405502"), "ok");
    ASSERT_TRUE(waitFor("GET /SYS/OB4.Status", "pr /SYS/OB4.Status=Operational"));
    EXPECT_TRUE(logged("BoardSlotWatcher_OB4;0x00000000;Board state changed [6]", 1));
    EXPECT_EQ(core_.countLogged("VyrOutputBoard created for OB4"), 0);
}

// LS1's audio routes, I25:O1 and I30:O2, are the address-table entries of
// its streams 01:00:5E:00:0C:<stream> on switch 08, whose port 3 leads to
// OB1 (port 9, the trunk, is in every entry). Which stream an input sends
// depends on the board's kind: an AUX board sends one per input (stream =
// port), a DANTE board one per four inputs. A board of a changed kind has
// its routes pulled and made again.
TEST_F(BoardSlotsTest, AnAuxAudioBoardInLs1ResetsTheAudioRoutesOfItsPorts)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    // Made while LS1 is empty: its streams are those of an AUX board.
    EXPECT_EQ(client_->ask("CALL /MEDIA/XP/AUDIO:switch(I25:O1;I30:O2)"),
              "mO /MEDIA/XP/AUDIO:switch=OK");
    const std::string stream = "switch 08 atu load 000 01:00:5E:00:0C:";
    ASSERT_TRUE(waitUntil([&] { return ls1Loads(0).size() == 2; })) << join(ls1Loads(0));
    EXPECT_EQ(ls1Loads(0), (Lines{stream + "00 7 208", stream + "05 7 208"}));
    const Lines room = client_->request("GET /MEDIA/XP/AUDIO.*");
    const SqlProbe::Rows rows = storedAudioRoutes();
    ASSERT_EQ(rows.size(), 2u);

    // A DANTE board: input 30 sends the board's second stream.
    size_t mark = core_.transactions().size();
    ASSERT_NO_FATAL_FAILURE(seatLs1("seat LS1 LS ZARN-16DANTE 2401-1002 73405519"));
    EXPECT_EQ(ls1Loads(mark), (Lines{stream + "00 7 200", stream + "05 7 200", stream + "00 7 208",
                                     stream + "01 7 208"}));

    // The same board told to be an AUX board: each input its own stream again.
    mark = core_.transactions().size();
    ASSERT_EQ(chassis().send("board LS1 set /MANAGEMENT/UID PartNumber 73405512"), "ok");
    EXPECT_EQ(client_->ask("CALL /SYS/LS1:reset()"), "mO /SYS/LS1:reset=");
    ASSERT_TRUE(waitFor("GET /SYS/LS1.PartNumber", "pr /SYS/LS1.PartNumber=73405512"));
    ASSERT_TRUE(waitFor("GET /SYS/LS1.Status", "pr /SYS/LS1.Status=Operational"));
    EXPECT_EQ(ls1Loads(mark), (Lines{stream + "00 7 200", stream + "01 7 200", stream + "00 7 208",
                                     stream + "05 7 208"}));
    EXPECT_TRUE(core_.awaitLoggedTimes(
        "HW configuration has changed, reset audio XP for input ports [25-40]", 2));
    EXPECT_EQ(core_.countLogged("No stored audio crosspoint to reload"), 0);

    // The routes, the stored rows and the room are as they were.
    EXPECT_EQ(client_->request("GET /MEDIA/XP/AUDIO.*"), room);
    EXPECT_EQ(storedAudioRoutes(), rows);

    // The same board after a reset is no change of hardware: the reload,
    // had there been one, would have run before the board was Operational.
    mark = core_.transactions().size();
    EXPECT_EQ(client_->ask("CALL /SYS/LS1:reset()"), "mO /SYS/LS1:reset=");
    EXPECT_EQ(client_->ask("GET /SYS/LS1.Status"), "pr /SYS/LS1.Status=Reset");
    ASSERT_TRUE(waitFor("GET /SYS/LS1.Status", "pr /SYS/LS1.Status=Operational"));
    EXPECT_EQ(ls1Loads(mark), Lines{});
    EXPECT_EQ(core_.countLogged("HW configuration has changed"), 2);
}

TEST_F(BoardSlotsTest, AnEmptySlotsCrosspointLanesAreOffUntilABoardIsSeated)
{
    // Input port 1 runs on receive lane 0x2E of both chips, output port 1 on
    // transmit lane 0x15: the receiver's enable bits (page 8) and the
    // transmitter's swing (page 14, 2 at start).
    const Lines chips = {"spidev3.0", "spidev3.1"};
    auto lanesRead = [&](const std::string& receiver, const std::string& transmitter) {
        const std::string wanted = "ok " + receiver + ", ok " + transmitter;
        return awaitValue(
            "lanes " + wanted + " on both chips",
            [&] {
                Lines read;
                for (const std::string& chip : chips) {
                    read.push_back(chassis().send("peek " + chip + " 082E") + ", " +
                                   chassis().send("peek " + chip + " 0E15"));
                }
                return read;
            },
            [&](const Lines& read) {
                return std::all_of(read.begin(), read.end(),
                                   [&](const std::string& lanes) { return lanes == wanted; });
            });
    };
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    EXPECT_TRUE(lanesRead("40", "00"));
    ASSERT_NO_FATAL_FAILURE(seatIb1());
    ASSERT_EQ(chassis().send("seat OB1 OB"), "ok");
    ASSERT_TRUE(waitFor("GET /SYS/OB1.Status", "pr /SYS/OB1.Status=Operational"));
    EXPECT_TRUE(lanesRead("C0", "20"));
    ASSERT_EQ(chassis().send("unseat OB1"), "ok");
    EXPECT_TRUE(lanesRead("C0", "00"));
}

// A board that hangs up while the daemon reads it (a board restarting on
// its own): the disconnection waits for the initialisation, which fails for
// want of answers. The board is seated and healthy, so it is connected
// again instead of being left in Error.
TEST_F(BoardSlotsTest, ABoardThatHangsUpWhileItIsInitialisedIsConnectedAgain)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_NO_FATAL_FAILURE(seatIb1());
    // Slow answers keep the next initialisation going while the test acts.
    ASSERT_EQ(chassis().send("board IB1 slow 2000"), "ok");
    ASSERT_EQ(chassis().send("board IB1 close"), "ok");
    ASSERT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Initializing"));
    ASSERT_EQ(chassis().send("board IB1 close"), "ok");
    ASSERT_EQ(chassis().send("board IB1 slow 0"), "ok");
    EXPECT_TRUE(core_.awaitLogged("Connection lost during initialisation, connecting again."));
    EXPECT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational"))
        << core_.countLogged("Failed to read board identity [IB1]");
}

// Boards pulled and pushed back faster than the daemon looks at the slots,
// four at once: whatever each cycle met (a connection in the making, an
// initialisation, a removal seen or missed), every seated board ends
// Operational.
TEST_F(BoardSlotsTest, BoardsSeatedAgainAndAgainEndOperational)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    const std::vector<std::pair<std::string, std::string>> boards = {
        {"IB1", "IB"}, {"IB2", "IB"}, {"OB1", "OB"}, {"OB2", "OB"}};
    for (const auto& board : boards) {
        ASSERT_EQ(chassis().send("seat " + board.first + " " + board.second), "ok");
    }
    constexpr int kCycles = 25;
    std::vector<std::thread> cyclers;
    std::vector<std::string> failures(boards.size());
    for (size_t i = 0; i < boards.size(); ++i) {
        cyclers.emplace_back([&, i] {
            const std::string& slot = boards[i].first;
            for (int cycle = 0; cycle < kCycles && failures[i].empty(); ++cycle) {
                const std::string out = chassis().send("unseat " + slot);
                // Out for about half a pass of the board manager.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                const std::string in = chassis().send("seat " + slot + " " + boards[i].second);
                if (out != "ok" || in != "ok") {
                    failures[i] = slot;
                    failures[i] += " cycle " + std::to_string(cycle) + ": ";
                    failures[i] += out;
                    failures[i] += ", ";
                    failures[i] += in;
                }
            }
        });
    }
    for (std::thread& cycler : cyclers) {
        cycler.join();
    }
    for (size_t i = 0; i < boards.size(); ++i) {
        EXPECT_EQ(failures[i], "");
        const std::string status = "/SYS/" + boards[i].first + ".Status";
        EXPECT_TRUE(waitFor("GET " + status, "pr " + status + "=Operational"));
    }
}

}  // namespace
