// A controller asks the daemon to update a board's firmware and follows the
// progress under /SYS/UPDATE and the board's UPDATE node.
#include "BoardTransfers.h"
#include "sim/DemoPackage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class BoardUpdateTest : public BoardTransferSession
{
protected:
    void seatIb1()
    {
        ASSERT_EQ(chassis().send("seat IB1 IB"), "ok");
        ASSERT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational"))
            << ask("GET /SYS/IB1.Status");
    }
    std::string ask(const std::string& line) { return client_->ask(line); }
};

// Under "--boardemu" the boards answer 100 above their slot addresses, but
// the update engine keeps the table's: it finds no reset line for the
// board's address, and the update ends in Error.
TEST_F(BoardUpdateTest, UnderBoardEmulationAnUpdateFindsNoResources)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_NO_FATAL_FAILURE(seatIb1());
    EXPECT_EQ(ask("GET /SYS/UPDATE.BoardUpdateStatus"), "pr /SYS/UPDATE.BoardUpdateStatus=0 / 0");
    // The node recounts once a second: a count may still show the board
    // initialising.
    EXPECT_TRUE(waitFor("GET /SYS/UPDATE.NumberOfBoards", "pr /SYS/UPDATE.NumberOfBoards=1"));
    EXPECT_TRUE(waitFor("GET /SYS/UPDATE.BoardsInOperationalState",
                        "pr /SYS/UPDATE.BoardsInOperationalState=IB1"));
    EXPECT_TRUE(waitFor("GET /SYS/UPDATE.BoardUpdateInProgress",
                        "pr /SYS/UPDATE.BoardUpdateInProgress=false"));

    EXPECT_EQ(ask("CALL /SYS/IB1/DEBUG:updateFirmware()"), "mO /SYS/IB1/DEBUG:updateFirmware=");
    // The protocol escapes the parentheses of a text.
    EXPECT_TRUE(waitFor("GET /SYS/IB1/UPDATE.StepStatusMessage",
                        R"(pr /SYS/IB1/UPDATE.StepStatusMessage=Acquiring resources )"
                        R"(failed\(172.16.16.100\))"))
        << ask("GET /SYS/IB1/UPDATE.StepStatusMessage");
    EXPECT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Error"));
    EXPECT_EQ(ask("GET /SYS/IB1/UPDATE.IpAddress"), "pr /SYS/IB1/UPDATE.IpAddress=172.16.16.100");
    EXPECT_EQ(ask("GET /SYS/IB1/UPDATE.NumberOfSteps"), "pr /SYS/IB1/UPDATE.NumberOfSteps=2");
    EXPECT_EQ(ask("GET /SYS/IB1/UPDATE.FinishedSteps"), "pr /SYS/IB1/UPDATE.FinishedSteps=1");
    EXPECT_EQ(ask("GET /SYS/IB1/UPDATE.StepName"),
              "pr /SYS/IB1/UPDATE.StepName=FwuUpdateEthernetStep");
    EXPECT_EQ(ask("GET /SYS/IB1/UPDATE.StepState"), "pr /SYS/IB1/UPDATE.StepState=Error");
    // The first step ended, the second never ran.
    EXPECT_EQ(ask("GET /SYS/UPDATE.BoardUpdateStatus"), "pr /SYS/UPDATE.BoardUpdateStatus=1/2");
}

// The update a controller starts: the engine restarts the board into its
// updater, updates the updater, then sends the package's images by TFTP,
// checks them and starts the application again; the board connects anew.
TEST_F(BoardUpdateTest, AnUpdateRunsBothStepsAndTheBoardComesBackOperational)
{
    const std::string reason = whyBoardTransfersCannotRun();
    if (!reason.empty()) {
        GTEST_SKIP() << reason;
    }
    ASSERT_NO_FATAL_FAILURE(startAtTableAddresses());
    ASSERT_NO_FATAL_FAILURE(seatIb1());
    ASSERT_EQ(ask("OPEN /SYS/IB1/UPDATE"), "o- /SYS/IB1/UPDATE");
    ASSERT_EQ(ask("OPEN /SYS/IB1"), "o- /SYS/IB1");
    EXPECT_EQ(ask("GET /SYS/UPDATE.BoardUpdateStatus"), "pr /SYS/UPDATE.BoardUpdateStatus=0 / 0");

    EXPECT_EQ(ask("CALL /SYS/IB1/DEBUG:updateFirmware()"), "mO /SYS/IB1/DEBUG:updateFirmware=");
    EXPECT_TRUE(heard("CHG /SYS/IB1.Status=FirmwareUpdate"));
    EXPECT_EQ(ask("GET /SYS/UPDATE.BoardUpdateStatus"), "pr /SYS/UPDATE.BoardUpdateStatus=0/2");
    // A board under update takes no second request, forced or not.
    EXPECT_EQ(ask("CALL /SYS/IB1/DEBUG:updateFirmware(forceUpdate)"),
              "mE /SYS/IB1/DEBUG:updateFirmware %E006: Illegal operation");
    EXPECT_TRUE(heard("CHG /SYS/IB1/UPDATE.StepName=FwuUpdateEthernetStep"));
    EXPECT_TRUE(heard("CHG /SYS/IB1/UPDATE.StepState=Initialize"));
    // Read rather than heard: a notice's text is read when it is written, so
    // under load a quick run of changes may show only its last value.
    EXPECT_TRUE(
        waitFor("GET /SYS/IB1/UPDATE.StepName", "pr /SYS/IB1/UPDATE.StepName=UpdateStep", 120000))
        << ask("GET /SYS/IB1/UPDATE.StepStatusMessage");
    EXPECT_TRUE(heard("CHG /SYS/IB1/UPDATE.FinishedSteps=1"));
    EXPECT_TRUE(heard("CHG /SYS/IB1/UPDATE.StepState=Success", 120000))
        << ask("GET /SYS/IB1/UPDATE.StepStatusMessage");
    EXPECT_TRUE(
        waitFor("GET /SYS/UPDATE.BoardUpdateStatus", "pr /SYS/UPDATE.BoardUpdateStatus=2/2"));
    EXPECT_TRUE(heard("CHG /SYS/IB1.Status=Connecting"));
    EXPECT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational", 60000))
        << ask("GET /SYS/IB1.Status");
    // The board's flash holds the package's images: the updater's, moved
    // from its stage name once the board took it, and the application.
    const std::string images = "/var/ioBoardFirmwares/images/";
    const std::string flash = "/sim/flash/IB1/";
    EXPECT_FALSE(core_.readFile(images + "cpu_application.bin").empty());
    EXPECT_EQ(core_.readFile(flash + "cpu_application.bin"),
              core_.readFile(images + "cpu_application.bin"));
    EXPECT_EQ(core_.readFile(flash + "firmware_updater.bin"),
              core_.readFile(images + "firmware_updater_stage.bin"));
    EXPECT_EQ(ask("GET /SYS/IB1/UPDATE.IpAddress"), "pr /SYS/IB1/UPDATE.IpAddress=172.16.16.0");
    EXPECT_EQ(ask("GET /SYS/IB1/UPDATE.NumberOfSteps"), "pr /SYS/IB1/UPDATE.NumberOfSteps=2");
    EXPECT_EQ(ask("GET /SYS/IB1/UPDATE.FinishedSteps"), "pr /SYS/IB1/UPDATE.FinishedSteps=2");
    EXPECT_EQ(ask("GET /SYS/IB1/UPDATE.StepName"), "pr /SYS/IB1/UPDATE.StepName=UpdateStep");
    EXPECT_EQ(ask("GET /SYS/IB1/UPDATE.StepState"), "pr /SYS/IB1/UPDATE.StepState=Success");
    EXPECT_EQ(ask("GET /SYS/UPDATE.BoardUpdateStatus"), "pr /SYS/UPDATE.BoardUpdateStatus=2/2");
}

// The frame's method queues the task itself: the board's machine never
// enters FirmwareUpdate. The board restarts into its updater, waits in
// Connecting (its revive is refused, the board has a task) and connects
// again once its application runs.
TEST_F(BoardUpdateTest, TheFramesUpdateMethodQueuesATaskPastTheBoardsStateMachine)
{
    const std::string reason = whyBoardTransfersCannotRun();
    if (!reason.empty()) {
        GTEST_SKIP() << reason;
    }
    ASSERT_NO_FATAL_FAILURE(startAtTableAddresses());
    ASSERT_NO_FATAL_FAILURE(seatIb1());
    ASSERT_EQ(ask("OPEN /SYS/IB1"), "o- /SYS/IB1");
    EXPECT_EQ(ask("CALL /SYS:firmwareUpgradeBoards(IB1)"), "mO /SYS:firmwareUpgradeBoards=");
    EXPECT_TRUE(core_.awaitLoggedTimes("Attempting to update board [IB1] via Ethernet", 1));
    EXPECT_EQ(ask("GET /SYS/UPDATE.BoardUpdateStatus"), "pr /SYS/UPDATE.BoardUpdateStatus=0/2");
    EXPECT_TRUE(heard("CHG /SYS/IB1.Status=Connecting"));
    EXPECT_TRUE(waitFor("GET /SYS/UPDATE.BoardUpdateStatus", "pr /SYS/UPDATE.BoardUpdateStatus=2/2",
                        120000))
        << ask("GET /SYS/IB1/UPDATE.StepStatusMessage");
    EXPECT_EQ(ask("GET /SYS/IB1/UPDATE.StepState"), "pr /SYS/IB1/UPDATE.StepState=Success");
    EXPECT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational", 60000))
        << ask("GET /SYS/IB1.Status");
    EXPECT_FALSE(heard("CHG /SYS/IB1.Status=FirmwareUpdate", 0));
}

TEST_F(BoardUpdateTest, ABoardWithoutAFileInThePackageEndsInError)
{
    ASSERT_NO_FATAL_FAILURE(startAtTableAddresses());
    // The demo package loses the input boards' file.
    ASSERT_EQ(std::remove((core_.sandbox() + "/var/ioBoardFirmwares/boards/73405501.xml").c_str()),
              0);
    ASSERT_NO_FATAL_FAILURE(seatIb1());
    EXPECT_EQ(ask("CALL /SYS/IB1/DEBUG:updateFirmware()"), "mO /SYS/IB1/DEBUG:updateFirmware=");
    EXPECT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Error"));
    EXPECT_EQ(ask("GET /SYS/IB1/UPDATE.StepStatusMessage"),
              R"(pr /SYS/IB1/UPDATE.StepStatusMessage=Partnumber XLS not found:\(172.16.16.0\))");
    EXPECT_EQ(ask("GET /SYS/IB1/UPDATE.IpAddress"), "pr /SYS/IB1/UPDATE.IpAddress=172.16.16.0");
}

// A board whose application broke restarts into its updater; the daemon's
// probe finds it there while connecting and queues it for a revive.
TEST_F(BoardUpdateTest, ABoardStuckInItsUpdaterIsQueuedToRevive)
{
    ASSERT_NO_FATAL_FAILURE(startAtTableAddresses());
    ASSERT_EQ(chassis().send("seat IB2 IB"), "ok");
    ASSERT_TRUE(waitFor("GET /SYS/IB2.Status", "pr /SYS/IB2.Status=Operational"));
    ASSERT_EQ(chassis().send("board IB2 broken 1"), "ok");
    EXPECT_TRUE(
        waitFor("GET /SYS/UPDATE.BoardsInReviveState", "pr /SYS/UPDATE.BoardsInReviveState=IB2"))
        << ask("GET /SYS/IB2.Status");
    EXPECT_TRUE(core_.awaitLogged("Board is in FWP2 mode, queued to revive."));
    EXPECT_EQ(ask("GET /SYS/IB2/UPDATE.StepName"),
              "pr /SYS/IB2/UPDATE.StepName=ReviveFromFwp2Mode");
    EXPECT_EQ(ask("GET /SYS/IB2/UPDATE.NumberOfSteps"), "pr /SYS/IB2/UPDATE.NumberOfSteps=1");
}

// The revive writes the board's application again and starts it: the
// board connects and is Operational.
TEST_F(BoardUpdateTest, ARevivedBoardComesBackOperational)
{
    const std::string reason = whyBoardTransfersCannotRun();
    if (!reason.empty()) {
        GTEST_SKIP() << reason;
    }
    ASSERT_NO_FATAL_FAILURE(startAtTableAddresses());
    ASSERT_EQ(chassis().send("seat IB2 IB"), "ok");
    ASSERT_TRUE(waitFor("GET /SYS/IB2.Status", "pr /SYS/IB2.Status=Operational"));
    ASSERT_EQ(chassis().send("board IB2 broken 1"), "ok");
    EXPECT_TRUE(
        waitFor("GET /SYS/UPDATE.BoardsInReviveState", "pr /SYS/UPDATE.BoardsInReviveState=IB2"));
    EXPECT_TRUE(
        waitFor("GET /SYS/IB2/UPDATE.StepState", "pr /SYS/IB2/UPDATE.StepState=Success", 120000))
        << ask("GET /SYS/IB2/UPDATE.StepStatusMessage");
    EXPECT_TRUE(waitFor("GET /SYS/IB2.Status", "pr /SYS/IB2.Status=Operational", 60000))
        << ask("GET /SYS/IB2.Status");
    // Recounted once a second.
    EXPECT_TRUE(
        waitFor("GET /SYS/UPDATE.BoardsInReviveState", "pr /SYS/UPDATE.BoardsInReviveState="));
    EXPECT_EQ(ask("GET /SYS/UPDATE.BoardUpdateStatus"), "pr /SYS/UPDATE.BoardUpdateStatus=1/1");
}

// A board that carries another package than the chassis's is updated as
// soon as it is initialised, and then carries the chassis's.
TEST_F(BoardUpdateTest, ABoardOfAnotherPackageIsUpdatedByItself)
{
    const std::string reason = whyBoardTransfersCannotRun();
    if (!reason.empty()) {
        GTEST_SKIP() << reason;
    }
    ASSERT_NO_FATAL_FAILURE(startAtTableAddresses());
    EXPECT_EQ(ask("GET /SYS/DEBUG.AutoUpdateBoards"), "pw /SYS/DEBUG.AutoUpdateBoards=true");
    ASSERT_EQ(chassis().send("seat IB1 IB ZARN-4IB 2401-0101 73405501 v1.0.0b1"), "ok");
    EXPECT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=FirmwareUpdate"))
        << ask("GET /SYS/IB1.Status");
    const std::string queued =
        std::string("Board has unsupported firmware, v1.0.0b1, Required firmware version is ") +
        sim::DemoPackage::kPackageVersion + ". Queued to update.";
    EXPECT_TRUE(core_.awaitLoggedTimes(queued, 1));
    EXPECT_TRUE(waitFor("GET /SYS/UPDATE.BoardUpdateStatus", "pr /SYS/UPDATE.BoardUpdateStatus=2/2",
                        120000))
        << ask("GET /SYS/IB1/UPDATE.StepStatusMessage");
    EXPECT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational", 60000))
        << ask("GET /SYS/IB1.Status");
    EXPECT_EQ(ask("GET /SYS/IB1.PackageVersion"),
              std::string("pr /SYS/IB1.PackageVersion=") + sim::DemoPackage::kPackageVersion);
}

TEST_F(BoardUpdateTest, WithDoNotReviveBoardsABoardInItsUpdaterStaysConnecting)
{
    ASSERT_NO_FATAL_FAILURE(startAtTableAddresses());
    EXPECT_EQ(ask("SET /SYS/DEBUG.DoNotReviveBoards=true"), "pw /SYS/DEBUG.DoNotReviveBoards=true");
    ASSERT_EQ(chassis().send("seat IB2 IB"), "ok");
    ASSERT_TRUE(waitFor("GET /SYS/IB2.Status", "pr /SYS/IB2.Status=Operational"));
    ASSERT_EQ(chassis().send("board IB2 broken 1"), "ok");
    ASSERT_TRUE(waitFor("GET /SYS/IB2.Status", "pr /SYS/IB2.Status=Connecting"));
    // Probed again and again, and left where it is.
    const auto probes = [this] { return core_.transactions("fwp2 IB2 rx").size(); };
    EXPECT_TRUE(awaitCount("IB2's probes", probes, 3));
    EXPECT_EQ(ask("GET /SYS/IB2.Status"), "pr /SYS/IB2.Status=Connecting");
    EXPECT_EQ(ask("GET /SYS/UPDATE.BoardsInReviveState"), "pr /SYS/UPDATE.BoardsInReviveState=");
    EXPECT_EQ(core_.countLogged("Board is in FWP2 mode, queued to revive."), 0);
}

}  // namespace
