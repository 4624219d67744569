// Tasks the daemon queues by itself (a revive of a board stuck in its
// updater, the update of a board whose package is not the chassis's) and
// the ends a controller causes or watches: a reset that cancels a task, the
// board counts of /SYS/UPDATE while one board updates. The boards serve at
// the table's addresses, as tools/run starts the daemon, so every task runs
// to its end over the control network (TFTP included).
#include "BoardTransfers.h"
#include "DaemonSession.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// A whole update or revive: the boot sequence, the transfers and the wait
// for the application, on a loaded machine.
constexpr int kTaskPatienceMs = 180000;

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class BoardUpdateQueueTest : public BoardTransferSession
{
protected:
    void seatOperational(const std::string& slot)
    {
        ASSERT_EQ(chassis().send("seat " + slot + " IB"), "ok");
        ASSERT_TRUE(
            waitFor("GET /SYS/" + slot + ".Status", "pr /SYS/" + slot + ".Status=Operational"))
            << ask("GET /SYS/" + slot + ".Status") << "\n"
            << logged(slot);
    }
    std::string ask(const std::string& line) { return client_->ask(line); }
    // The daemon's log lines that name the text, for a failure's report.
    std::string logged(const std::string& text)
    {
        std::string lines;
        for (const std::string& line : core_.logLines()) {
            if (line.find(text) != std::string::npos) {
                lines += line + "\n";
            }
        }
        return lines;
    }
    std::string package() const { return core_.sandbox() + "/var/ioBoardFirmwares"; }
    std::string flashFile(const std::string& slot, const std::string& file) const
    {
        return core_.sandbox() + "/sim/flash/" + slot + "/" + file;
    }

    // The package's version file, every image and the package at one
    // version; the images and board files stay those of the sandbox.
    void writeVersionFile(int major, int minor, int hotfix, int rc) const
    {
        const std::string version = "<version><major>" + std::to_string(major) + "</major><minor>" +
                                    std::to_string(minor) + "</minor><hotfix>" +
                                    std::to_string(hotfix) + "</hotfix><rc>" + std::to_string(rc) +
                                    "</rc></version>";
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package><packageVersion>" +
                           version + "</packageVersion>\n";
        for (const char* image :
             {"cpu_application.bin", "firmware_updater.bin", "firmware_updater_stage.bin"}) {
            text += std::string("<file><name>") + image + "</name><firmwareVersion>" + version +
                    "</firmwareVersion></file>\n";
        }
        std::ofstream(package() + "/version.xml", std::ios::trunc) << text << "</package>\n";
    }

    // The Status changes of the slot heard so far, in order.
    std::vector<std::string> statusChanges(const std::string& slot)
    {
        const std::string prefix = "CHG /SYS/" + slot + ".Status=";
        std::vector<std::string> states;
        for (const std::string& line : client_->notifications(0, 100)) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                states.push_back(line.substr(prefix.size()));
            }
        }
        return states;
    }
    // Index of the first notification that equals the line; -1 for none.
    std::ptrdiff_t indexOf(const std::string& line)
    {
        const std::vector<std::string> all = client_->notifications(0, 100);
        const auto found = std::find(all.begin(), all.end(), line);
        return found != all.end() ? found - all.begin() : -1;
    }
};

// The board's application broke: it restarts into its updater, the probe
// of the connecting board finds it there and the revive task writes the
// application anew and starts it.
TEST_F(BoardUpdateQueueTest, ABoardStuckInItsUpdaterIsRevivedToOperational)
{
    const std::string reason = whyBoardTransfersCannotRun();
    if (!reason.empty()) {
        GTEST_SKIP() << reason;
    }
    ASSERT_NO_FATAL_FAILURE(startAtTableAddresses());
    ASSERT_NO_FATAL_FAILURE(seatOperational("IB2"));
    EXPECT_EQ(ask("OPEN /SYS/IB2"), "o- /SYS/IB2");
    ASSERT_EQ(chassis().send("board IB2 broken 1"), "ok");
    const std::string image = flashFile("IB2", "cpu_application.bin");
    const std::string shipped = readWhole(package() + "/images/cpu_application.bin");
    ASSERT_FALSE(shipped.empty());
    EXPECT_TRUE(readWhole(image) != shipped);

    EXPECT_TRUE(
        waitFor("GET /SYS/UPDATE.BoardsInReviveState", "pr /SYS/UPDATE.BoardsInReviveState=IB2"))
        << ask("GET /SYS/IB2.Status");
    EXPECT_TRUE(core_.awaitLogged("Board is in FWP2 mode, queued to revive."));
    EXPECT_TRUE(heard("CHG /SYS/IB2.Status=Revive"));
    EXPECT_EQ(ask("GET /SYS/IB2/UPDATE.NumberOfSteps"), "pr /SYS/IB2/UPDATE.NumberOfSteps=1");
    EXPECT_EQ(ask("GET /SYS/IB2/UPDATE.IpAddress"), "pr /SYS/IB2/UPDATE.IpAddress=172.16.16.1");
    // The task's work directory and log go by its name.
    EXPECT_TRUE(
        std::filesystem::is_directory(core_.sandbox() + "/mnt/temp/firmware_update/ReviveTaskIB2"));

    EXPECT_TRUE(waitFor("GET /SYS/IB2.Status", "pr /SYS/IB2.Status=Operational", kTaskPatienceMs))
        << ask("GET /SYS/IB2/UPDATE.StepStatusMessage");
    EXPECT_EQ(ask("GET /SYS/IB2/UPDATE.StepName"),
              "pr /SYS/IB2/UPDATE.StepName=ReviveFromFwp2Mode");
    EXPECT_EQ(ask("GET /SYS/IB2/UPDATE.StepState"), "pr /SYS/IB2/UPDATE.StepState=Success");
    EXPECT_EQ(ask("GET /SYS/IB2/UPDATE.FinishedSteps"), "pr /SYS/IB2/UPDATE.FinishedSteps=1");
    // The package's application is on the board, and it runs it.
    EXPECT_TRUE(readWhole(image) == shipped);
    EXPECT_EQ(ask("GET /SYS/IB2.PartNumber"), "pr /SYS/IB2.PartNumber=73405501");
    // The task's own log tells the step's end.
    EXPECT_TRUE(awaitCondition("the revive task's log of the step's end", [&] {
        const std::vector<std::string> lines = core_.logLines(0);
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("ReviveTaskIB2[") != std::string::npos &&
                   line.find("Success, step finished.") != std::string::npos;
        });
    })) << logged("ReviveTaskIB2");
    EXPECT_TRUE(
        waitFor("GET /SYS/UPDATE.BoardsInReviveState", "pr /SYS/UPDATE.BoardsInReviveState="));
    const std::vector<std::string> states = statusChanges("IB2");
    const auto revive = std::find(states.begin(), states.end(), "Revive");
    ASSERT_NE(revive, states.end());
    EXPECT_EQ(std::vector<std::string>(revive, states.end()),
              (std::vector<std::string>{"Revive", "Connecting", "Connected", "Initializing",
                                        "Operational"}));
}

// A non-nightly package: a build number of 0 would mark it nightly, and a
// nightly package never updates a board by itself.
TEST_F(BoardUpdateQueueTest, WithAutoUpdateBoardsABoardOfAnotherPackageIsUpdatedToThisOne)
{
    const std::string reason = whyBoardTransfersCannotRun();
    if (!reason.empty()) {
        GTEST_SKIP() << reason;
    }
    ASSERT_NO_FATAL_FAILURE(startAtTableAddresses());
    writeVersionFile(2, 5, 1, 1);
    EXPECT_EQ(ask("SET /SYS/DEBUG.AutoUpdateBoards=true"), "pw /SYS/DEBUG.AutoUpdateBoards=true");
    EXPECT_EQ(ask("OPEN /SYS/IB1"), "o- /SYS/IB1");
    ASSERT_EQ(chassis().send("seat IB1 IB"), "ok");

    EXPECT_TRUE(heard("CHG /SYS/IB1.Status=FirmwareUpdate"));
    const std::string queued =
        "Board has unsupported firmware, v1.4.0b17, Required firmware version is v2.5.1b1. Queued "
        "to update.";
    EXPECT_TRUE(core_.awaitLoggedTimes(queued, 1));
    EXPECT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational", kTaskPatienceMs))
        << ask("GET /SYS/IB1/UPDATE.StepStatusMessage");
    EXPECT_EQ(ask("GET /SYS/IB1.PackageVersion"), "pr /SYS/IB1.PackageVersion=v2.5.1b1");
    EXPECT_EQ(ask("GET /SYS/IB1/UPDATE.StepName"), "pr /SYS/IB1/UPDATE.StepName=UpdateStep");
    EXPECT_EQ(ask("GET /SYS/IB1/UPDATE.StepState"), "pr /SYS/IB1/UPDATE.StepState=Success");
    EXPECT_EQ(ask("GET /SYS/UPDATE.BoardUpdateStatus"), "pr /SYS/UPDATE.BoardUpdateStatus=2/2");
    EXPECT_TRUE(readWhole(flashFile("IB1", "cpu_application.bin")) ==
                readWhole(package() + "/images/cpu_application.bin"));
    // At the package's version now, it is not queued again.
    EXPECT_TRUE(core_.awaitLoggedTimes("Board has unsupported firmware", 1));
    const std::vector<std::string> states = statusChanges("IB1");
    EXPECT_EQ(std::count(states.begin(), states.end(), "FirmwareUpdate"), 1);
    EXPECT_EQ(states.back(), "Operational");
}

// Build number 0 marks a nightly package (v2.5.1b0): it updates no board by
// itself, whatever the board carries.
TEST_F(BoardUpdateQueueTest, WithAutoUpdateBoardsANightlyPackageLeavesTheBoardsAlone)
{
    ASSERT_NO_FATAL_FAILURE(startAtTableAddresses());
    writeVersionFile(2, 5, 1, 0);
    EXPECT_EQ(ask("SET /SYS/DEBUG.AutoUpdateBoards=true"), "pw /SYS/DEBUG.AutoUpdateBoards=true");
    ASSERT_NO_FATAL_FAILURE(seatOperational("IB1"));
    EXPECT_EQ(ask("GET /SYS/IB1.PackageVersion"), "pr /SYS/IB1.PackageVersion=v1.4.0b17");
    EXPECT_EQ(core_.countLogged("Board has unsupported firmware"), 0);
    EXPECT_EQ(ask("GET /SYS/UPDATE.BoardUpdateStatus"), "pr /SYS/UPDATE.BoardUpdateStatus=0 / 0");
}

// The board's own reset cancels its task: the task's end raises no event
// (no Error), and the board leaves Reset only once the task is reaped.
TEST_F(BoardUpdateQueueTest, AResetDuringAnUpdateCancelsItAndTheBoardComesBack)
{
    ASSERT_NO_FATAL_FAILURE(startAtTableAddresses());
    ASSERT_NO_FATAL_FAILURE(seatOperational("IB1"));
    EXPECT_EQ(ask("OPEN /SYS/IB1"), "o- /SYS/IB1");
    EXPECT_EQ(ask("OPEN /SYS/IB1/UPDATE"), "o- /SYS/IB1/UPDATE");
    EXPECT_EQ(ask("CALL /SYS/IB1/DEBUG:updateFirmware()"), "mO /SYS/IB1/DEBUG:updateFirmware=");
    // Mid-task: the updater has been reached in the Ethernet boot mode.
    EXPECT_TRUE(heard("CHG /SYS/IB1/UPDATE.StepState=Check UPDATE MODE"));
    EXPECT_EQ(ask("CALL /SYS/IB1:reset()"), "mO /SYS/IB1:reset=");

    EXPECT_TRUE(heard("CHG /SYS/IB1/UPDATE.StepState=Canceled"));
    EXPECT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational", kTaskPatienceMs));
    EXPECT_EQ(ask("GET /SYS/IB1/UPDATE.StepName"),
              "pr /SYS/IB1/UPDATE.StepName=FwuUpdateEthernetStep");
    const std::ptrdiff_t canceled = indexOf("CHG /SYS/IB1/UPDATE.StepState=Canceled");
    const std::ptrdiff_t seated = indexOf("CHG /SYS/IB1.Status=Seated");
    EXPECT_GE(seated, 0);
    EXPECT_LT(canceled, seated);
    const std::vector<std::string> states = statusChanges("IB1");
    const auto update = std::find(states.begin(), states.end(), "FirmwareUpdate");
    ASSERT_NE(update, states.end());
    EXPECT_EQ(std::vector<std::string>(update, states.end()),
              (std::vector<std::string>{"FirmwareUpdate", "Reset", "Seated", "Connecting",
                                        "Connected", "Initializing", "Operational"}));
}

// Two boards Operational and one not yet (initialising, then updating): the
// update node counts three and sees the third in progress.
TEST_F(BoardUpdateQueueTest, TheUpdateNodeCountsThePresentBoardsAndSeesThemSettle)
{
    ASSERT_NO_FATAL_FAILURE(startAtTableAddresses());
    EXPECT_EQ(ask("GET /SYS/UPDATE.NumberOfBoards"), "pr /SYS/UPDATE.NumberOfBoards=0");
    EXPECT_EQ(ask("GET /SYS/UPDATE.BoardUpdateInProgress"),
              "pr /SYS/UPDATE.BoardUpdateInProgress=false");
    for (const char* slot : {"IB1", "IB2"}) {
        ASSERT_NO_FATAL_FAILURE(seatOperational(slot));
    }
    // A board whose answers come slowly stays initialising for seconds.
    ASSERT_EQ(chassis().send("seat IB3 IB"), "ok");
    ASSERT_EQ(chassis().send("board IB3 slow 400"), "ok");
    ASSERT_TRUE(waitFor("GET /SYS/IB3.Status", "pr /SYS/IB3.Status=Initializing"))
        << ask("GET /SYS/IB3.Status");
    EXPECT_TRUE(waitFor("GET /SYS/UPDATE.NumberOfBoards", "pr /SYS/UPDATE.NumberOfBoards=3"));
    EXPECT_TRUE(waitFor("GET /SYS/UPDATE.BoardUpdateInProgress",
                        "pr /SYS/UPDATE.BoardUpdateInProgress=true"));
    EXPECT_EQ(ask("GET /SYS/UPDATE.BoardsInOperationalState"),
              "pr /SYS/UPDATE.BoardsInOperationalState=IB1,IB2");
    EXPECT_EQ(ask("GET /SYS/UPDATE.BoardsInSeatedState"),
              "pr /SYS/UPDATE.BoardsInSeatedState=IB3,IB1,IB2");
    EXPECT_EQ(ask("GET /SYS/IB3.Status"), "pr /SYS/IB3.Status=Initializing")
        << "the counts were read while the board initialised";
    ASSERT_EQ(chassis().send("board IB3 slow 0"), "ok");
    ASSERT_TRUE(waitFor("GET /SYS/IB3.Status", "pr /SYS/IB3.Status=Operational"));
    EXPECT_TRUE(waitFor("GET /SYS/UPDATE.BoardsInOperationalState",
                        "pr /SYS/UPDATE.BoardsInOperationalState=IB1,IB2,IB3"));
    EXPECT_TRUE(waitFor("GET /SYS/UPDATE.BoardUpdateInProgress",
                        "pr /SYS/UPDATE.BoardUpdateInProgress=false"));
    for (const char* bad :
         {"board IB3 slow", "board IB3 slow x", "board IB3 slow -1", "board IB3 slow 8001"}) {
        EXPECT_EQ(chassis().send(bad).compare(0, 5, "error"), 0) << bad;
    }

    // The update writes images.
    const std::string reason = whyBoardTransfersCannotRun();
    if (!reason.empty()) {
        GTEST_SKIP() << reason;
    }
    EXPECT_EQ(ask("OPEN /SYS/UPDATE"), "o- /SYS/UPDATE");
    EXPECT_EQ(ask("CALL /SYS/IB3/DEBUG:updateFirmware()"), "mO /SYS/IB3/DEBUG:updateFirmware=");
    // The node recounts once a second, and a loaded machine may start the
    // task late.
    EXPECT_TRUE(heard("CHG /SYS/UPDATE.BoardsInUpdateState=IB3"));
    EXPECT_TRUE(waitFor("GET /SYS/UPDATE.BoardUpdateInProgress",
                        "pr /SYS/UPDATE.BoardUpdateInProgress=true"));
    EXPECT_EQ(ask("GET /SYS/UPDATE.NumberOfBoards"), "pr /SYS/UPDATE.NumberOfBoards=3");
    EXPECT_TRUE(heard("CHG /SYS/UPDATE.BoardsInOperationalState=IB1,IB2"));

    EXPECT_TRUE(waitFor("GET /SYS/IB3.Status", "pr /SYS/IB3.Status=Operational", kTaskPatienceMs));
    EXPECT_TRUE(heard("CHG /SYS/UPDATE.BoardUpdateInProgress=false"));
    EXPECT_EQ(ask("GET /SYS/UPDATE.BoardsInUpdateState"), "pr /SYS/UPDATE.BoardsInUpdateState=");
    EXPECT_EQ(ask("GET /SYS/UPDATE.NumberOfBoards"), "pr /SYS/UPDATE.NumberOfBoards=3");
    EXPECT_EQ(ask("GET /SYS/UPDATE.BoardUpdateStatus"), "pr /SYS/UPDATE.BoardUpdateStatus=2/2");
}

}  // namespace
