// The dead-board revive against pins of the test's own (no waits) and a
// stm32flash stand-in that fails for the images the test names: what is
// written, where it stops, and what it tells.
#include "update/ReviveFromDeadState.h"

#include "runtime/SystemRoot.h"
#include "runtime/hw/GpioBusPin.h"
#include "sim/Sandbox.h"
#include "support/RecordingGpioBus.h"

#include <algorithm>

#include "objecttree/RecordingLog.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// "<level> <tag> [<code> ]<text>" per message.
std::vector<std::string> reviveLogLines(const RecordingLog& log)
{
    std::vector<std::string> lines;
    for (const RecordingLog::Entry& entry : log.entries()) {
        lines.push_back(std::to_string(entry.level) + " " + entry.tag + " " + entry.text);
    }
    return lines;
}

// Records what the step announces and can cancel it from within its own callback, at a state
// chosen by name. This needs no second thread, so the moment of the cancel is the same in each
// run.
class Watcher
{
public:
    void onState(const std::string& name)
    {
        states.push_back(name);
        if (name == cancelAt && step != nullptr) {
            step->setCancel();
        }
    }
    void onStatus(const std::string& text) { statuses.push_back(text); }
    std::vector<std::string> states;
    std::vector<std::string> statuses;
    std::string cancelAt;
    // Set by run() to its local step, so it may be followed only while run() is active.
    Step* step = nullptr;
};

// The order counts: the production set lists the files this way, and the tests expect the writes
// in the same order.
const char* const kFiles[] = {"first.bin", "second.bin", "third.bin"};

class ReviveFromDeadStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedRoot_ = bxr::SystemRoot::get();
        root_ = savedRoot_ + "/revive-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(sim::Sandbox::layOut(root_));
        package_ = root_ + "/pkg";
        boards_ = package_ + "/boards";
        versionFile_ = package_ + "/version.xml";
        std::filesystem::create_directories(package_ + "/boards");
        std::filesystem::create_directories(package_ + "/images");
        std::string production;
        for (const char* file : kFiles) {
            std::ofstream(package_ + "/images/" + file) << std::string(300, 'x');
            production += std::string("<file><title>") + file + "</title><localPath>images/" +
                          file + "</localPath><remoteName>" + file +
                          "</remoteName><startAddress>0x08000000</startAddress></file>";
        }
        writeBoardFile("<productName>ZARN-IO</productName><fileSets><production>" + production +
                       "</production></fileSets>");
        std::ofstream(package_ + "/version.xml") << "<?xml version=\"1.0\"?><package/>";
        // No argument ends in this word, so the probe and the writes all exit 0.
        failFor("none");
    }
    void TearDown() override { bxr::SystemRoot::set(savedRoot_); }

    // Opening the file truncates it, so a second call replaces the board description that SetUp
    // wrote. The file name is the part number seen in the status texts.
    void writeBoardFile(const std::string& body)
    {
        std::ofstream(package_ + "/boards/73400000.xml")
            << "<?xml version=\"1.0\"?><board>" + body + "</board>";
    }

    // The stand-in exits 1 when an argument ends in the name.
    void failFor(const std::string& name)
    {
        // The pattern is matched against each argument in turn. With "second.bin" only the call
        // that carries that image path fails; with "ttymxc1" every call on the port fails, the
        // probe included.
        ASSERT_TRUE(sim::Sandbox::setProgram(
            root_, DfuFlasherManager::kProgram,
            "for argument do case $argument in *" + name + ") exit 1;; esac; done\nexit 0\n"));
    }

    // Builds a fresh step per call, but the log, the watcher and the pin recorders carry on, so a
    // test that calls this repeatedly sees their records add up. The tests expect 0 for success, 1
    // for failure and 2 for a cancel.
    unsigned int run(const char* address = "172.16.16.0")
    {
        ReviveFromDeadState step(&log_, root_.c_str(), IpV4Address(address), package_.c_str(),
                                 boards_.c_str(), versionFile_.c_str(), sessions_, bootModes_,
                                 resetPins_, flashers_);
        // Must be set before main() runs, as the watcher cancels through this pointer from inside
        // a state change.
        watcher_.step = &step;
        step.stepStateChanged.addDelegate<Watcher, &Watcher::onState>(&watcher_);
        step.statusMessage.addDelegate<Watcher, &Watcher::onStatus>(&watcher_);
        return step.main().getLastError();
    }

    std::vector<std::string> writes() const
    {
        std::ifstream in(root_ + "/sim/transactions.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            // Only calls that write carry this option; the probe of the bootloader does not, and
            // is left out.
            const std::string::size_type at = line.find(" -w ");
            if (at != std::string::npos) {
                // The last space stands before the port, so the search for a slash starts at the
                // end of the image path and not in the port's own path. From "-w
                // /r/pkg/images/first.bin /dev/ttymxc1" this leaves "first.bin /dev/ttymxc1".
                lines.push_back(line.substr(line.rfind('/', line.rfind(' ') - 1) + 1));
            }
        }
        return lines;
    }

    std::string savedRoot_;
    std::string root_;
    std::string package_;
    // Borrowed by the step.
    std::string boards_;
    std::string versionFile_;
    RecordingLog log_;
    Watcher watcher_;
    // Records the calls on the reset pins, apart from those on the boot lines in frame_, so each
    // can be compared by itself.
    std::shared_ptr<RecordingGpioBus> expander_ = std::make_shared<RecordingGpioBus>();
    ResetPinControlManager resetPins_{
        expander_, std::vector<BoardDescriptor>(zarnBoards, zarnBoards + kZarnBoardCount)};
    // Declared before bootModes_, whose pins hold a raw pointer to it: members are destroyed in
    // reverse order, so the bus outlives them.
    std::shared_ptr<RecordingGpioBus> frame_ = std::make_shared<RecordingGpioBus>();
    BootModeControlManager bootModes_{std::make_shared<GpioBusPin>(frame_.get(), 1),
                                      std::make_shared<GpioBusPin>(frame_.get(), 2),
                                      [](std::chrono::milliseconds) {}};
    Fwp2MessageHandlerManager sessions_{4, nullptr};
    DfuFlasherManager flashers_{"/dev/ttymxc1"};
};

TEST_F(ReviveFromDeadStateTest, AFailedWriteKeepsWhatWasWrittenAndStops)
{
    // The first image is written, the second fails and the third is never tried. The failed one is
    // still listed below, because the transaction log holds the call whatever its exit code.
    failFor("second.bin");
    EXPECT_EQ(run(), 1u);
    EXPECT_EQ(writes(),
              (std::vector<std::string>{"first.bin /dev/ttymxc1", "second.bin /dev/ttymxc1"}));
    // The status names the file that failed, as local path and then remote name in brackets, while
    // the last log line speaks of the update as a whole.
    EXPECT_EQ(watcher_.statuses.back(),
              "Uploading firmware via DFU failed:images/second.bin[second.bin](172.16.16.0, "
              "ZARN-IO, pn: 73400000, sn:)");
    EXPECT_EQ(reviveLogLines(log_).back(),
              "3 ReviveFromDeadState Updating firmware updater failed: "
              "(172.16.16.0, ZARN-IO, pn: 73400000, sn:)");
    // Released: both boot lines low again; no restart of a half-written board.
    EXPECT_EQ(std::vector<std::string>(frame_->calls.end() - 2, frame_->calls.end()),
              (std::vector<std::string>{"setStatePin 1 0", "setStatePin 2 0"}));
}

TEST_F(ReviveFromDeadStateTest, AllWrittenTheBoardIsRestartedWithBothLinesLow)
{
    EXPECT_EQ(run(), 0u);
    EXPECT_EQ(writes().size(), 3u);
    // IB1's reset is expander pin 5: held, then let go with the lines low.
    const std::vector<std::string> tail(expander_->calls.end() - 2, expander_->calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"configureOutputPin 5 0", "setStatePin 5 1"}));
    EXPECT_EQ(watcher_.statuses.back(),
              "Updating firmware updater succeeded.(172.16.16.0, ZARN-IO, pn: 73400000, sn:)");
}

TEST_F(ReviveFromDeadStateTest, ACancelDuringAWriteIsSeenAfterIt)
{
    // The cancel is set when the first upload is announced. That write still goes through, and the
    // two images after it are left alone.
    watcher_.cancelAt = "UploadFirmware";
    EXPECT_EQ(run(), 2u);
    EXPECT_EQ(writes().size(), 1u);
    EXPECT_EQ(watcher_.states.back(), "Canceled");
    EXPECT_EQ(reviveLogLines(log_).back(),
              "2 ReviveFromDeadState Updating firmware updater has been "
              "canceled: (172.16.16.0, ZARN-IO, pn: 73400000, sn:)");
}

TEST_F(ReviveFromDeadStateTest, FailuresBeforeTheFirstWrite)
{
    // An empty board keeps the board file already in place; a row that gives one replaces it for
    // the rows after it too. The rows follow the step's progress: reset pin, probe, package, file
    // list.
    const struct
    {
        const char* name;
        const char* address;
        const char* failFor;
        std::string board;
        std::string status;
    } cases[] = {
        {"no reset pin", "172.16.99.9", "none", "", "Acquiring resources failed(172.16.99.9)"},
        {"no bootloader", "172.16.16.0", "ttymxc1", "",
         "ReviveFromDeadStateFailed to set device to DFU mode:(172.16.16.0)"},
        {"no production files", "172.16.16.0", "none",
         "<productName>ZARN-IO</productName><fileSets/>",
         "Firmware package cannot be read: " + boards_ +
             "/73400000.xml: set production is missing(172.16.16.0)"},
        // Checked whole, but no path of the board's (the empty) hardware.
        {"no production file for the board", "172.16.16.0", "none",
         "<productName>ZARN-IO</productName><fileSets><production><file><title>T</title>"
         "<localPath hwVersion=\"V12_AAA\">images/" +
             std::string(kFiles[0]) +
             "</localPath><remoteName>a.bin</remoteName></file></production></fileSets>",
         "Getting list of firmwares failed:(172.16.16.0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Installed anew for each row, so the port failure of the second row does not reach the
        // third.
        failFor(c.failFor);
        if (!c.board.empty()) {
            writeBoardFile(c.board);
        }
        EXPECT_EQ(run(c.address), 1u);
        // Only the last status is compared, as the watcher still holds those of the earlier rows.
        EXPECT_EQ(watcher_.statuses.back(), c.status);
        EXPECT_TRUE(writes().empty());
    }
    std::filesystem::remove(package_ + "/boards/73400000.xml");
    EXPECT_EQ(run(), 1u);
    EXPECT_EQ(watcher_.statuses.back(), "Partnumber XLS not found:(172.16.16.0)");
    // The probe's level is Notice, the others' Error.
    const std::vector<std::string> lines = reviveLogLines(log_);
    // The log spans all five runs, and only the row with the failing port may add this line.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "1 ReviveFromDeadState ReviveFromDeadStateFailed to set device to DFU "
                         "mode:(172.16.16.0)"),
              1);
}

}  // namespace
