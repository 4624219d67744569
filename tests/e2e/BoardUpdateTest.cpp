// A controller asks the daemon to update a board's firmware and follows the
// progress under /SYS/UPDATE and the board's UPDATE node.
#include "BoardTransfers.h"
#include "sim/DemoPackage.h"

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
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

// A broken package: a file of it (relative to its folder) and what is done
// to it ("remove", "halve", or a text replaced by another), then the file
// the refusal names and its words after that file's path ("" after a
// halved file: the parser's words and where it stopped).
struct PackageFault
{
    const char* name;
    const char* file;
    const char* action;
    const char* from;
    const char* to;
    const char* named;
    const char* refusal;
};

void PrintTo(const PackageFault& fault, std::ostream* out)
{
    *out << fault.name;
}

const char* const kBoardFile = "boards/73405501.xml";

const PackageFault kPackageFaults[] = {
    {"HalfABoardFile", kBoardFile, "halve", "", "", kBoardFile, ""},
    {"HalfTheVersionFile", "version.xml", "halve", "", "", "version.xml", ""},
    {"NoBoardFile", kBoardFile, "remove", "", "", kBoardFile, ": no such file"},
    {"NoVersionFile", "version.xml", "remove", "", "", "version.xml", ": no such file"},
    {"NoApplicationImage", "images/cpu_application.bin", "remove", "", "", kBoardFile,
     ": image images/cpu_application.bin is not in the package"},
    {"NoUpdaterImage", "images/firmware_updater_stage.bin", "remove", "", "", kBoardFile,
     ": image images/firmware_updater_stage.bin is not in the package"},
    {"AVersionThatIsNoNumber", "version.xml", "replace", "<major>1</major><minor>4</minor>",
     "<major>x</major><minor>-1</minor>", "version.xml",
     ": major \"x\" is not a number from 0 to 255 at "},
    {"AVersionOutOfRange", "version.xml", "replace", "<rc>17</rc>", "<rc>256</rc>", "version.xml",
     ": rc \"256\" is not a number from 0 to 255 at "},
};

// A session that damages the package one fault at a time and puts it back.
class PackageFaultSession : public BoardUpdateTest
{
protected:
    std::string packageFile(const char* file) const
    {
        return core_.sandbox() + "/var/ioBoardFirmwares/" + file;
    }
    void damage(const PackageFault& fault)
    {
        const std::string path = packageFile(fault.file);
        const std::string action = fault.action;
        std::string text = core_.readFile(std::string("/var/ioBoardFirmwares/") + fault.file);
        ASSERT_FALSE(text.empty()) << path;
        saved_.emplace_back(path, text);
        if (action == "remove" || action == "folder") {
            ASSERT_EQ(std::remove(path.c_str()), 0) << path;
            if (action == "folder") {
                ASSERT_TRUE(std::filesystem::create_directory(path)) << path;
            }
            return;
        }
        if (action == "halve") {
            text.resize(text.size() / 2);
            // The words of the parser the daemon reads the package with.
            pugi::xml_document document;
            const pugi::xml_parse_result result = document.load_string(text.c_str());
            ASSERT_FALSE(result) << text;
            parseError_ = std::string(": ") + result.description() + " at " +
                          std::to_string(result.offset) + ".";
        } else if (action == "empty") {
            text.clear();
        } else {
            const std::size_t at = text.find(fault.from);
            ASSERT_NE(at, std::string::npos) << fault.from;
            if (action == "replace") {
                text.replace(at, std::strlen(fault.from), fault.to);
            } else {
                // "between" keeps both ends and drops what lies between them,
                // "cut" drops both ends too.
                const std::size_t end = text.find(fault.to, at);
                ASSERT_NE(end, std::string::npos) << fault.to;
                if (action == "between") {
                    text.erase(at + std::strlen(fault.from), end - at - std::strlen(fault.from));
                } else {
                    ASSERT_EQ(action, "cut");
                    text.erase(at, end + std::strlen(fault.to) - at);
                }
            }
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    // The package as it was before the damages, the first `kept` of them
    // left.
    void restore(std::size_t kept = 0)
    {
        while (saved_.size() > kept) {
            const std::pair<std::string, std::string>& file = saved_.back();
            std::error_code ignored;
            if (std::filesystem::is_directory(file.first, ignored)) {
                std::filesystem::remove_all(file.first, ignored);
            }
            std::ofstream(file.first, std::ios::binary | std::ios::trunc) << file.second;
            saved_.pop_back();
        }
        parseError_.clear();
    }
    // The line of a refused update of IB1.
    std::string refusalOf(const PackageFault& fault) const
    {
        return std::string("3;Update;0x00000000;Update of IB1 refused: ") +
               packageFile(fault.named) + fault.refusal + parseError_;
    }
    // What reaches IB1 or comes from it: its updater's datagrams, its reset,
    // its starts.
    std::vector<std::string> ib1Traffic() const
    {
        std::vector<std::string> lines = core_.transactions("fwp2 IB1 ");
        for (const char* prefix : {"board IB1 held", "board IB1 boots", "board IB1 starts"}) {
            const std::vector<std::string> more = core_.transactions(prefix);
            lines.insert(lines.end(), more.begin(), more.end());
        }
        return lines;
    }

    std::string parseError_;
    // Each damaged file's path and content before.
    std::vector<std::pair<std::string, std::string>> saved_;
};

class PackageFaultTest : public PackageFaultSession,
                         public ::testing::WithParamInterface<PackageFault>
{
};

// A package the update cannot read is refused before anything reaches the
// board: the method answers an error, the log names the file and what is
// wrong with it, and IB1 stays in service with its firmware.
TEST_P(PackageFaultTest, IsRefusedBeforeTheBoardIsTouched)
{
    const PackageFault& fault = GetParam();
    ASSERT_NO_FATAL_FAILURE(startAtTableAddresses());
    ASSERT_NO_FATAL_FAILURE(seatIb1());
    const std::vector<std::string> before = ib1Traffic();
    const std::string flash = core_.readFile("/sim/flash/IB1/cpu_application.bin");
    ASSERT_NO_FATAL_FAILURE(damage(fault));

    EXPECT_EQ(ask("CALL /SYS/IB1/DEBUG:updateFirmware()"),
              "mE /SYS/IB1/DEBUG:updateFirmware %E006: Illegal operation");
    const std::string refusal = refusalOf(fault);
    EXPECT_TRUE(core_.awaitLoggedTimes(refusal, 1)) << ::testing::PrintToString(core_.logLines());
    // The frame's method takes the same refusal.
    EXPECT_EQ(ask("CALL /SYS:firmwareUpgradeBoards(IB1)"), "mO /SYS:firmwareUpgradeBoards=");
    EXPECT_TRUE(core_.awaitLoggedTimes(refusal, 2));

    // No task came of it: over a second, ten passes of the update manager's
    // loop, which would have reset the board for one.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(ask("GET /SYS/IB1.Status"), "pr /SYS/IB1.Status=Operational");
    EXPECT_EQ(ask("GET /SYS/UPDATE.BoardUpdateStatus"), "pr /SYS/UPDATE.BoardUpdateStatus=0 / 0");
    EXPECT_EQ(ib1Traffic(), before);
    EXPECT_EQ(core_.readFile("/sim/flash/IB1/cpu_application.bin"), flash);
}

INSTANTIATE_TEST_SUITE_P(Packages, PackageFaultTest, ::testing::ValuesIn(kPackageFaults),
                         [](const ::testing::TestParamInfo<PackageFault>& fault) {
                             return fault.param.name;
                         });

// What the readers would skip or drop, leaving a step nothing to write or
// the board without an image, and a version file that is a folder.
const PackageFault kUnwritablePackages[] = {
    {"AnEmptyUpdateSet", kBoardFile, "between", "<update>", "</update>", kBoardFile,
     ": set update lists no file"},
    {"NoUpdateSet", kBoardFile, "cut", "<update>", "</update>", kBoardFile,
     ": set update is missing"},
    {"AnApplicationPathOutOfThePackage", kBoardFile, "replace",
     "<localPath>images/cpu_application.bin</localPath>",
     "<localPath>../../../etc/hostname</localPath>", kBoardFile,
     ": local path ../../../etc/hostname leaves the package folder"},
    {"NoApplicationRemoteName", kBoardFile, "replace",
     "<remoteName>cpu_application.bin</remoteName>", "", kBoardFile,
     ": file of set update has no remoteName at "},
    {"ARemoteNameUpAFolder", kBoardFile, "replace", "<remoteName>cpu_application.bin</remoteName>",
     "<remoteName>../x.bin</remoteName>", kBoardFile,
     ": remote name ../x.bin is not a plain file name"},
    {"AnAbsoluteUpdaterPath", kBoardFile, "replace",
     "<localPath>images/firmware_updater_stage.bin</localPath>",
     "<localPath>/etc/hostname</localPath>", kBoardFile,
     ": local path /etc/hostname leaves the package folder"},
    {"AnEmptyApplicationImage", "images/cpu_application.bin", "empty", "", "", kBoardFile,
     ": image images/cpu_application.bin is empty"},
    {"AFolderForTheVersionFile", "version.xml", "folder", "", "", "version.xml",
     ": is a directory"},
};

// Each is refused before anything reaches the board, forced or not; one
// daemon takes them all, the package put back between them.
TEST_F(PackageFaultSession, APackageTheReadersWouldCutShortIsRefusedBeforeTheBoardIsTouched)
{
    ASSERT_NO_FATAL_FAILURE(startAtTableAddresses());
    ASSERT_NO_FATAL_FAILURE(seatIb1());
    const std::vector<std::string> before = ib1Traffic();
    const std::string flash = core_.readFile("/sim/flash/IB1/cpu_application.bin");
    for (const PackageFault& fault : kUnwritablePackages) {
        SCOPED_TRACE(fault.name);
        ASSERT_NO_FATAL_FAILURE(damage(fault));
        for (const char* call : {"updateFirmware()", "updateFirmware(forceUpdate)"}) {
            EXPECT_EQ(ask(std::string("CALL /SYS/IB1/DEBUG:") + call),
                      "mE /SYS/IB1/DEBUG:updateFirmware %E006: Illegal operation");
        }
        EXPECT_TRUE(core_.awaitLoggedTimes(refusalOf(fault), 2))
            << ::testing::PrintToString(core_.logLines());
        EXPECT_EQ(ask("GET /SYS/IB1.Status"), "pr /SYS/IB1.Status=Operational");
        restore();
    }
    // No task came of any: over a second, ten passes of the update
    // manager's loop, which would have reset the board for one.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(ask("GET /SYS/IB1.Status"), "pr /SYS/IB1.Status=Operational");
    EXPECT_EQ(ask("GET /SYS/UPDATE.BoardUpdateStatus"), "pr /SYS/UPDATE.BoardUpdateStatus=0 / 0");
    EXPECT_EQ(ib1Traffic(), before);
    EXPECT_EQ(core_.readFile("/sim/flash/IB1/cpu_application.bin"), flash);
}

// A newer package that cannot be written to the board: a board seated
// under it is not queued, and goes into service with the firmware it has.
// One daemon seats IB1 under each fault in turn.
TEST_F(PackageFaultSession, ABoardSeatedUnderANewerPackageItCannotTakeStaysInService)
{
    ASSERT_NO_FATAL_FAILURE(startAtTableAddresses());
    EXPECT_EQ(ask("GET /SYS/DEBUG.AutoUpdateBoards"), "pw /SYS/DEBUG.AutoUpdateBoards=true");
    // The package's own record comes first in the version file.
    ASSERT_NO_FATAL_FAILURE(
        damage({"ANewerPackage", "version.xml", "replace", "<rc>17</rc>", "<rc>18</rc>", "", ""}));
    const std::string warning =
        "2;BoardInit;0x00000000;Board has unsupported firmware, v1.4.0b17, Required firmware "
        "version is v1.4.0b18. The package cannot be read, the board keeps its firmware.";
    int seated = 0;
    for (const PackageFault& fault : kUnwritablePackages) {
        // Without a version file no version is required of a board.
        if (std::string(fault.file) == "version.xml") {
            continue;
        }
        SCOPED_TRACE(fault.name);
        ASSERT_NO_FATAL_FAILURE(damage(fault));
        ASSERT_NO_FATAL_FAILURE(seatIb1());
        EXPECT_TRUE(core_.awaitLoggedTimes(warning, ++seated));
        EXPECT_TRUE(core_.awaitLoggedTimes(refusalOf(fault), 1));
        EXPECT_EQ(ask("GET /SYS/IB1.PackageVersion"), "pr /SYS/IB1.PackageVersion=v1.4.0b17");
        ASSERT_EQ(chassis().send("unseat IB1"), "ok");
        ASSERT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Not present"));
        restore(1);
    }
    // The last one seated again: over a second, ten passes of the update
    // manager's loop, it is never held in reset for a task, nor told
    // anything past its probe.
    ASSERT_NO_FATAL_FAILURE(damage(kUnwritablePackages[0]));
    ASSERT_NO_FATAL_FAILURE(seatIb1());
    EXPECT_TRUE(core_.awaitLoggedTimes(warning, ++seated));
    const std::vector<std::string> traffic = ib1Traffic();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(ib1Traffic(), traffic);
    EXPECT_EQ(ask("GET /SYS/IB1.Status"), "pr /SYS/IB1.Status=Operational");
    EXPECT_TRUE(core_.transactions("board IB1 held").empty());
    EXPECT_EQ(core_.countLogged("Queued to update."), 0);
    // Never a task: the count stays as before the first.
    EXPECT_EQ(ask("GET /SYS/UPDATE.BoardUpdateStatus"), "pr /SYS/UPDATE.BoardUpdateStatus=0 / 0");
    EXPECT_NE(core_.readFile("/sim/flash/IB1/cpu_application.bin"),
              core_.readFile("/var/ioBoardFirmwares/images/cpu_application.bin"));
}

// A board found in its updater is not revived from a package that cannot
// be written to it: the engine says why once, the board waits in
// Connecting, untouched, and is revived once the package is whole again.
TEST_F(PackageFaultSession, ABoardInItsUpdaterIsNotRevivedFromAPackageItCannotTake)
{
    ASSERT_NO_FATAL_FAILURE(startAtTableAddresses());
    ASSERT_EQ(chassis().send("seat IB2 IB"), "ok");
    ASSERT_TRUE(waitFor("GET /SYS/IB2.Status", "pr /SYS/IB2.Status=Operational"));
    const PackageFault& emptyImage = kUnwritablePackages[6];
    ASSERT_NO_FATAL_FAILURE(damage(emptyImage));
    const std::size_t held = core_.transactions("board IB2 held").size();
    ASSERT_EQ(chassis().send("board IB2 broken 1"), "ok");
    const std::string refusal = std::string("3;Update;0x00000000;Revive of IB2 refused: ") +
                                packageFile(emptyImage.named) + emptyImage.refusal;
    EXPECT_TRUE(core_.awaitLogged(refusal));
    // Probed again and again meanwhile, and refused without another word.
    const auto probes = [this] { return core_.transactions("fwp2 IB2 rx").size(); };
    EXPECT_TRUE(awaitCount("IB2's probes", probes, probes() + 3));
    EXPECT_EQ(core_.countLogged(refusal), 1);
    EXPECT_EQ(core_.countLogged("Board is in FWP2 mode, queued to revive."), 0);
    EXPECT_EQ(ask("GET /SYS/IB2.Status"), "pr /SYS/IB2.Status=Connecting");
    EXPECT_EQ(ask("GET /SYS/UPDATE.BoardsInReviveState"), "pr /SYS/UPDATE.BoardsInReviveState=");
    EXPECT_EQ(core_.transactions("board IB2 held").size(), held);

    restore();
    EXPECT_TRUE(core_.awaitLogged("Board is in FWP2 mode, queued to revive."));
    EXPECT_TRUE(
        waitFor("GET /SYS/UPDATE.BoardsInReviveState", "pr /SYS/UPDATE.BoardsInReviveState=IB2"));
}

// A board of another package is not updated from one that cannot be read:
// it goes into service with the firmware it has, as often as it connects.
TEST_F(BoardUpdateTest, ABoardOfAnotherPackageKeepsItsFirmwareWhenThePackageCannotBeRead)
{
    ASSERT_NO_FATAL_FAILURE(startAtTableAddresses());
    const std::string boardFile = core_.sandbox() + "/var/ioBoardFirmwares/boards/73405501.xml";
    std::string text = core_.readFile("/var/ioBoardFirmwares/boards/73405501.xml");
    text.resize(text.size() / 2);
    std::ofstream(boardFile, std::ios::binary | std::ios::trunc) << text;
    ASSERT_EQ(chassis().send("seat IB1 IB ZARN-4IB 2401-0101 73405501 v1.0.0b1"), "ok");
    EXPECT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational"))
        << ask("GET /SYS/IB1.Status");
    EXPECT_TRUE(
        core_.awaitLoggedTimes("Board has unsupported firmware, v1.0.0b1, Required firmware "
                               "version is " +
                                   std::string(sim::DemoPackage::kPackageVersion) +
                                   ". The package cannot be read, the board keeps its firmware.",
                               1));
    EXPECT_TRUE(core_.awaitLoggedTimes("Update of IB1 refused: " + boardFile + ": ", 1));
    EXPECT_EQ(core_.countLogged("Queued to update."), 0);
    EXPECT_EQ(ask("GET /SYS/IB1.PackageVersion"), "pr /SYS/IB1.PackageVersion=v1.0.0b1");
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
