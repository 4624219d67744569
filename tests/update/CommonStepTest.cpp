// The board operations of the Ethernet steps against the emulated updater
// of one board in a namespace of the test's own, a stand-in for the
// namespaced transfer that copies files in and out of a folder, and a small
// server in the board's place on its protocol port.
#include "update/CommonStep.h"
#include "update/FwuUpdateEthernetStep.h"
#include "update/ReviveFromFwp2Mode.h"
#include "update/UpdateStep.h"

#include "objecttree/RecordingLog.h"
#include "runtime/NetworkNamespace.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/GpioBusPin.h"
#include "sim/BoardUpdater.h"
#include "sim/Sandbox.h"
#include "support/RecordingGpioBus.h"
#include "support/TestNetworkNamespace.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

const char* const kBoard = "172.16.16.0";

// A reset pin whose read level is the seat.
class SeatPin : public Gpio
{
public:
    ErrorCode configureInput() override { return ErrorCode::ok; }
    ErrorCode configureOutput(bool) override { return ErrorCode::ok; }
    ErrorCode getDirection(Direction_t* direction) override
    {
        *direction = output;
        return ErrorCode::ok;
    }
    ErrorCode getState(bool* level) override
    {
        *level = seated.load();
        return ErrorCode::ok;
    }
    // The driven level stays high whatever the seat says, so an empty seat shows only in getState.
    ErrorCode getOutputState(bool* level) override
    {
        *level = true;
        return ErrorCode::ok;
    }
    ErrorCode set() override { return ErrorCode::ok; }
    ErrorCode clear() override { return ErrorCode::ok; }
    // Atomic because a test clears it from a second thread while the upload runs on the main one.
    std::atomic<bool> seated{true};
};

// Fills in main and getName so that a CommonStep can be built. The tests call the board operations
// one by one, so main never has to drive a state machine.
class Operations : public CommonStep
{
public:
    using CommonStep::CommonStep;
    ErrorCode main() override { return ErrorCode(kSuccess); }
    const char* getName() const override { return "Operations"; }
};

// The shared version check on its own, on a state enumeration with the
// names it needs.
class VersionCheck : public CommonStep
{
public:
    using CommonStep::CommonStep;
    enum class State { Start, Error, GetNextFile, VerifyFirmwareVersion, Canceled, Success };
    ErrorCode main() override { return ErrorCode(kSuccess); }
    const char* getName() const override { return "VersionCheck"; }

    // The check's last try for the file: the state it goes to.
    State lastTry(const Session& session, const FirmwareFileDescriptor& file)
    {
        // The session and the current file are set by hand because no main has run to choose them.
        // Each call sets both again, so one step object can serve several tries.
        session_ = session;
        current_ = file;
        Value<State> last(State::VerifyFirmwareVersion, 1, 1);
        // This call has to come before the check: the tests expect Error from a failed check made
        // on the value in this condition.
        last();
        return runVerifyFirmwareVersion(last).state;
    }
};

// One connection on the board's protocol port: reads the request, then
// answers `reply` (or nothing) and closes.
class ApplicationPort
{
public:
    // The socket is created inside the namespace and stays bound to it, so the serving thread can
    // accept without entering the namespace itself. Listening begins before the constructor
    // returns, so a client may connect before the thread has reached accept: the backlog holds the
    // connection.
    ApplicationPort(const TestNetworkNamespace& ns, std::string reply, int holdMs)
        : reply_(std::move(reply)), holdMs_(holdMs)
    {
        ns.runInside([this] {
            fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
            const int on = 1;
            ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(CommonStep::kApplicationPort);
            ::inet_pton(AF_INET, kBoard, &address.sin_addr);
            // The result is kept instead of checked here. The test asserts bound() before it runs
            // the check, so a failed bind is not mistaken for a board that does not answer.
            bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(fd_, 4) == 0;
        });
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters. Shutting the listening socket down wakes an accept that still waits for a
    // client, the join then lets the thread finish, and only afterwards is the descriptor closed,
    // so its number cannot be reused under the thread. A connection still being held delays the
    // join by up to holdMs.
    ~ApplicationPort()
    {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    bool bound() const { return bound_; }
    // Stored before the reply is written, so a client that has received its answer finds the
    // request here. The test reads it only in the cases that end in kDone.
    std::string request;

private:
    void serve()
    {
        // A single connection is served for each object. The negative result is the normal end
        // when the destructor shuts the socket down before a client came.
        const int connection = ::accept(fd_, nullptr, nullptr);
        if (connection < 0) {
            return;
        }
        char buffer[64];
        // One read is enough for the request the test expects: "GET /.ManufacturerName\r\n" is 24
        // bytes and the buffer takes 64.
        const ssize_t got = ::read(connection, buffer, sizeof buffer);
        if (got > 0) {
            request.assign(buffer, static_cast<std::size_t>(got));
        }
        // With an empty reply nothing is written, and the client sees either an immediate close
        // (holdMs 0) or silence until the hold ends.
        if (!reply_.empty()) {
            ::write(connection, reply_.data(), reply_.size());
        }
        // The connection stays open that long, as a board that says no
        // more: the case of silence holds it past the check's one second.
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs_));
        ::close(connection);
    }

    std::string reply_;
    int holdMs_;
    int fd_ = -1;
    bool bound_ = false;
    std::thread thread_;
};

// Gives each test its own network namespace, emulated updater, folder tree and session. The
// transfer program is replaced by a script, so uploads and downloads become copies between folders
// that a test can alter or make fail.
class CommonStepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ns_.isReady());
        // The address must be there before the updater starts, since the updater is reached at
        // kBoard inside this range.
        ASSERT_TRUE(ns_.addLoopbackAddress("172.16.255.254", 16));
        ASSERT_TRUE(updater_.start());
        // Remembered before the sandbox is laid out, so that TearDown can put it back. The test's
        // name in the new root keeps the files of different tests apart.
        savedRoot_ = bxr::SystemRoot::get();
        root_ = savedRoot_ + "/common-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(sim::Sandbox::layOut(root_));
        package_ = root_ + "/pkg";
        std::filesystem::create_directories(package_ + "/images");
        std::filesystem::create_directories(root_ + "/board");
        std::filesystem::create_directories(root_ + "/work");
        // 700 bytes, the same length that file_ states below.
        std::ofstream(package_ + "/images/app.bin") << std::string(700, 'a');
        // The board's TFTP server: a folder. "exit" holds a status to end
        // with instead, "hold" makes the transfer hang ("held" says it does).
        ASSERT_TRUE(sim::Sandbox::setProgram(root_, CommonStep::kIpProgram,
                                             "[ -f '" + root_ + "/hold' ] && { : > '" + root_ +
                                                 "/held'; exec sleep 30; }\n[ -f '" + root_ +
                                                 "/exit' ] && exit $(cat '" + root_ +
                                                 "/exit')\nshift 5; shift 2\n"
                                                 "if [ \"$1\" = -T ]; then cp \"$2\" '" +
                                                 root_ + "/board/'\"${3##*/}\"; exit $?; fi\ncp '" +
                                                 root_ + "/board/'\"${1##*/}\" \"$3\"\n"));
        // Runs its arguments as a command of their own, so whatever is called through busybox ends
        // up at the program named after it.
        ASSERT_TRUE(sim::Sandbox::setProgram(root_, CommonStep::kBusyboxProgram, "exec \"$@\"\n"));
        file_.localPath = "images/app.bin";
        file_.remoteName = "cpu_application.bin";
        file_.firmwareVersion.setMajorVersion(3);
        file_.firmwareVersion.setMinorVersion(0);
        file_.firmwareVersion.setLength(700);
        // Taken last, when the updater is already running to answer it.
        session_ = sessions_.acquireNewFwp2MessageHandler(IpV4Address(kBoard));
    }
    // The root is shared by the whole process. Left in place, the next test would take this test's
    // folder as its savedRoot_ and nest its own below it.
    void TearDown() override { bxr::SystemRoot::set(savedRoot_); }

    // The name is relative to root_, and its folder must exist already, as the stream creates
    // none. An existing file is replaced, which is how a test corrupts the board's copy.
    void writeFile(const std::string& name, const std::string& content)
    {
        std::ofstream(root_ + "/" + name) << content;
    }

    // Declared first because updater_ and sessions_ take its path in their initialisers. Members
    // are built in the order of declaration and destroyed in reverse, so the namespace outlives
    // both.
    TestNetworkNamespace ns_;
    sim::BoardUpdater updater_{"IB1", kBoard, ns_.getPath(), nullptr};
    std::string savedRoot_;
    std::string root_;
    std::string package_;
    std::string work_;
    RecordingLog log_;
    std::shared_ptr<RecordingGpioBus> frame_ = std::make_shared<RecordingGpioBus>();
    // The pins get a bare pointer to the bus, so frame_ has to stay declared above this member.
    // The function that is handed the milliseconds does nothing, so no time is spent in it.
    BootModeControlManager bootModes_{std::make_shared<GpioBusPin>(frame_.get(), 1),
                                      std::make_shared<GpioBusPin>(frame_.get(), 2),
                                      [](std::chrono::milliseconds) {}};
    ResetPinControlManager resetPins_{std::make_shared<RecordingGpioBus>(),
                                      std::vector<BoardDescriptor>()};
    Fwp2MessageHandlerManager sessions_{4, ns_.getPath()};
    std::shared_ptr<SeatPin> seat_ = std::make_shared<SeatPin>();
    // The same object as seat_, in the type the operations take. A test changes the level through
    // seat_ and the step sees it through this pointer.
    std::shared_ptr<Gpio> pin_ = seat_;
    FirmwareFileDescriptor file_;
    CommonStep::Session session_;
    std::string workDirectory() const { return root_ + "/work"; }
};

TEST_F(CommonStepTest, UploadVerifyAndTheirFailures)
{
    // Kept in a local because workDirectory() returns a temporary: a c_str() taken straight from
    // it would dangle once the step is built.
    const std::string workDir = workDirectory();
    Operations step(&log_, workDir.c_str(), IpV4Address(kBoard), package_.c_str(), "", "",
                    sessions_, bootModes_, resetPins_);
    // Nothing has been uploaded yet, so the download itself fails. That has to read as a failed
    // transfer and not as a mismatch.
    EXPECT_EQ(step.verifyFirmware(file_, pin_).first.getLastError(), CommonStep::kTransferFailed);

    std::pair<ErrorCode, int> result = step.uploadFirmware(file_, pin_);
    EXPECT_EQ(result.first.getLastError(), CommonStep::kDone);
    EXPECT_EQ(result.second, 0);
    // Verifying downloads the board's copy into the work directory under its remote name and
    // compares it with the package's image.
    result = step.verifyFirmware(file_, pin_);
    EXPECT_EQ(result.first.getLastError(), CommonStep::kDone);
    EXPECT_TRUE(std::filesystem::exists(workDir + "/cpu_application.bin"));

    // The board's copy is corrupt.
    writeFile("board/cpu_application.bin", std::string(700, 'b'));
    // The corrupt copy is 700 bytes as well, so the mismatch has to come from the content and not
    // from the length.
    EXPECT_EQ(step.verifyFirmware(file_, pin_).first.getLastError(), CommonStep::kMismatch);

    // From here each transfer ends with status 6, which both operations must hand on as the second
    // half of their result.
    writeFile("exit", "6");
    result = step.uploadFirmware(file_, pin_);
    EXPECT_EQ(result.first.getLastError(), CommonStep::kTransferFailed);
    EXPECT_EQ(result.second, 6);
    result = step.verifyFirmware(file_, pin_);
    EXPECT_EQ(result.first.getLastError(), CommonStep::kTransferFailed);
    EXPECT_EQ(result.second, 6);
}

// A transfer that hangs must end early for two reasons, the board leaving its seat and a cancel.
// Both are reported as done and not as a failure.
TEST_F(CommonStepTest, ATransferLeftBehindIsStoppedAndReadsAsDone)
{
    const std::string workDir = workDirectory();
    Operations step(&log_, workDir.c_str(), IpV4Address(kBoard), package_.c_str(), "", "",
                    sessions_, bootModes_, resetPins_);
    // This file stays for both halves of the test, so the upload and the later download hang
    // alike.
    writeFile("hold", "");
    // The board goes while its transfer hangs.
    std::thread remover([this] {
        EXPECT_TRUE(waitUntil([this] { return std::filesystem::exists(root_ + "/held"); }));
        // Cleared only after the script has written "held", so the board leaves during a running
        // transfer and not before it.
        seat_->seated = false;
    });
    const auto begin = std::chrono::steady_clock::now();
    const std::pair<ErrorCode, int> result = step.uploadFirmware(file_, pin_);
    remover.join();
    EXPECT_EQ(result.first.getLastError(), CommonStep::kDone);
    EXPECT_EQ(result.second, 0);
    // Stopped, not waited out (the stand-in would hang for 30 s).
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));

    // The seat is restored so that only the cancel can stop the second transfer. The old "held"
    // must go too, or the canceler would find it at once and cancel before the download has
    // started.
    seat_->seated = true;
    std::filesystem::remove(root_ + "/held");
    std::thread canceler([this, &step] {
        EXPECT_TRUE(waitUntil([this] { return std::filesystem::exists(root_ + "/held"); }));
        step.setCancel();
    });
    // The download is stopped and goes on as done: the compare then finds
    // no copy.
    EXPECT_EQ(step.verifyFirmware(file_, pin_).first.getLastError(), CommonStep::kMismatch);
    canceler.join();
}

// Writes version records to the emulated updater and reads them back, then brings in one fault
// after another to separate the results: mismatch, an error in the reply, and no answer.
TEST_F(CommonStepTest, VersionRecordsAndErase)
{
    Operations step(&log_, "", IpV4Address(kBoard), package_.c_str(), "", "", sessions_, bootModes_,
                    resetPins_);
    // The board ships another version of the file.
    EXPECT_EQ(step.verfyFirmwareVersion(session_, file_).getLastError(), CommonStep::kMismatch);
    EXPECT_EQ(step.setFirmwareVersion(session_, file_).getLastError(), CommonStep::kDone);
    EXPECT_EQ(step.verfyFirmwareVersion(session_, file_).getLastError(), CommonStep::kDone);
    // A copy, so file_ keeps version 3.0, which the board now records. Asking for 3.1 must then
    // differ by the minor number alone.
    FirmwareFileDescriptor other = file_;
    other.firmwareVersion.setMinorVersion(1);
    EXPECT_EQ(step.verfyFirmwareVersion(session_, other).getLastError(), CommonStep::kMismatch);

    // Only the package version is filled in: the set needs no files for these two operations.
    FirmwareFileSet set;
    set.packageVersion.setMajorVersion(4);
    set.packageVersion.setMinorVersion(0);
    EXPECT_EQ(step.setPackageVersion(session_, set).getLastError(), CommonStep::kDone);
    EXPECT_EQ(step.verfyPackageVersion(session_, set).getLastError(), CommonStep::kDone);
    FirmwareFileSet newer;
    newer.packageVersion.setMajorVersion(5);
    newer.packageVersion.setMinorVersion(0);
    EXPECT_EQ(step.verfyPackageVersion(session_, newer).getLastError(), CommonStep::kMismatch);

    EXPECT_EQ(step.eraseFirmware(session_, file_).first.getLastError(), CommonStep::kDone);
    // Asked straight after the erase was accepted, so the erase is still running. Being accepted
    // does not mean being finished.
    EXPECT_EQ(step.getEraseStatus(session_).first.getLastError(), CommonStep::kEraseInProgress);

    sim::BoardUpdater::Faults faults;
    // An answer about another file does not count as an answer for this one, and neither does the
    // empty list further down. Both read as kNoAnswer.
    faults.otherFileName = "fwu.bin";
    updater_.setFaults(faults);
    EXPECT_EQ(step.verfyFirmwareVersion(session_, file_).getLastError(), CommonStep::kNoAnswer);
    // Starts from fresh faults each time, so the one set before does not carry over into the next
    // check.
    faults = sim::BoardUpdater::Faults();
    faults.emptyList = true;
    updater_.setFaults(faults);
    EXPECT_EQ(step.verfyFirmwareVersion(session_, file_).getLastError(), CommonStep::kNoAnswer);
    faults = sim::BoardUpdater::Faults();
    faults.failWith = "flash busy";
    updater_.setFaults(faults);
    EXPECT_EQ(step.setFirmwareVersion(session_, file_).getLastError(), CommonStep::kReplyError);
    const std::pair<ErrorCode, std::string> erase = step.eraseFirmware(session_, file_);
    EXPECT_EQ(erase.first.getLastError(), CommonStep::kReplyError);
    // The board's own error text comes back beside the code.
    EXPECT_EQ(erase.second, "flash busy");
    EXPECT_EQ(step.getEraseStatus(session_).first.getLastError(), CommonStep::kEraseError);

    // No answer at all: the setters report success, the checks find out.
    faults = sim::BoardUpdater::Faults();
    // The setters therefore cannot prove that a value has arrived. A caller learns that only from
    // the check that follows.
    faults.silent = true;
    updater_.setFaults(faults);
    EXPECT_EQ(step.setFirmwareVersion(session_, file_).getLastError(), CommonStep::kDone);
    EXPECT_EQ(step.setPackageVersion(session_, set).getLastError(), CommonStep::kDone);
    EXPECT_EQ(step.setApplicationMode(session_, pin_).getLastError(), CommonStep::kDone);
    EXPECT_EQ(step.getEraseStatus(session_).first.getLastError(), CommonStep::kNoAnswer);
}

// A board that answers the check with an error is reported with its answer,
// not as silent.
TEST_F(CommonStepTest, ACheckReportsTheBoardsOwnAnswer)
{
    VersionCheck step(&log_, "", IpV4Address(kBoard), package_.c_str(), "", "", sessions_,
                      bootModes_, resetPins_);
    // The two names are set apart on purpose: the board's answer quotes the remote name, while the
    // log line shows the local path with the remote name in brackets.
    FirmwareFileDescriptor absent = file_;
    absent.localPath = "images/stage.bin";
    absent.remoteName = "stage.bin";
    EXPECT_EQ(step.verfyFirmwareVersion(session_, absent).getLastError(), CommonStep::kReplyError);
    EXPECT_EQ(step.getBoardAnswer(), "no firmware file stage.bin");
    EXPECT_EQ(step.lastTry(session_, absent), VersionCheck::State::Error);
    // Stops the test here if nothing was logged, as back() on an empty list is undefined.
    ASSERT_FALSE(log_.entries().empty());
    EXPECT_EQ(log_.entries().back().text,
              "Failed to set firmware version, the device answered \"no firmware file "
              "stage.bin\": images/stage.bin[stage.bin](172.16.16.0)");

    sim::BoardUpdater::Faults faults;
    faults.silent = true;
    updater_.setFaults(faults);
    EXPECT_EQ(step.verfyFirmwareVersion(session_, absent).getLastError(), CommonStep::kNoAnswer);
    // The earlier answer must be gone. If "no firmware file stage.bin" were still held, a silent
    // board would be logged as one that had answered.
    EXPECT_EQ(step.getBoardAnswer(), "");
    EXPECT_EQ(step.lastTry(session_, absent), VersionCheck::State::Error);
    EXPECT_EQ(log_.entries().back().text,
              "Failed to set firmware version, no response from device: "
              "images/stage.bin[stage.bin](172.16.16.0)");
}

TEST_F(CommonStepTest, OutDatedFirmwareAndUrls)
{
    Operations step(&log_, "", IpV4Address(kBoard), package_.c_str(), "", "", sessions_, bootModes_,
                    resetPins_);
    FirmwareFileSet set;
    // An empty set has nothing that could be out of date.
    EXPECT_FALSE(step.hasAnyOutDatedFirmware(set));
    file_.remoteFirmwareVersion = file_.firmwareVersion;
    set.files.push_back(file_);
    EXPECT_FALSE(step.hasAnyOutDatedFirmware(set));
    // The version numbers still agree. A length of 699 against 700 is enough to make the file
    // count as out of date.
    set.files.back().remoteFirmwareVersion.setLength(699);
    EXPECT_TRUE(step.hasAnyOutDatedFirmware(set));

    // The result is 18 for 0 as well as for 16777216 (1 << 24), so the argument does not change it
    // between these values.
    EXPECT_EQ(step.getConnectTimeOut(0), 18u);
    EXPECT_EQ(step.getConnectTimeOut(1u << 24), 18u);
    EXPECT_EQ(step.tftpUrl("cpu_application.bin"), "tftp://172.16.16.0/cpu_application.bin");
    // The space, the slash and the percent sign become %20, %2F and %25. With the slash encoded,
    // the name stays a single part of the URL's path.
    EXPECT_EQ(step.tftpUrl("a b/%.bin"), "tftp://172.16.16.0/a%20b%2F%25.bin");
}

// The accepted replies are the expected text and a beginning of it. No bytes at all, one byte too
// many or another text all give kNoAnswer, the same as a port where nobody listens.
TEST_F(CommonStepTest, TheApplicationCheck)
{
    const std::string expected = CommonStep::kApplicationReply;
    const struct
    {
        const char* name;
        std::string reply;
        int holdMs;
        unsigned code;
    } cases[] = {
        {"the exact reply", expected, 0, CommonStep::kDone},
        {"its first ten bytes", expected.substr(0, 10), 0, CommonStep::kDone},
        {"a close without a byte", "", 0, CommonStep::kNoAnswer},
        {"a second of silence", "", 1500, CommonStep::kNoAnswer},
        {"a longer reply", expected + "x", 0, CommonStep::kNoAnswer},
        {"another text", "pr /.ManufacturerName=Other\r\n", 0, CommonStep::kNoAnswer},
    };
    Operations step(&log_, "", IpV4Address(kBoard), package_.c_str(), "", "", sessions_, bootModes_,
                    resetPins_);
    // The check has to reach the board's namespace, so the calling thread's network is noted here
    // and compared after the cases have run.
    const std::string before = threadNetwork();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new port for each case. It is destroyed at the end of the round, which frees the
        // address for the next one and leaves no listener for the last check below.
        ApplicationPort port(ns_, c.reply, c.holdMs);
        ASSERT_TRUE(port.bound());
        EXPECT_EQ(step.checkApplicationMode().getLastError(), c.code);
        if (c.code == CommonStep::kDone) {
            EXPECT_EQ(port.request, "GET /.ManufacturerName\r\n");
        }
    }
    EXPECT_EQ(threadNetwork(), before) << "the check leaves its thread where it was";
    // Nobody listens.
    EXPECT_EQ(step.checkApplicationMode().getLastError(), CommonStep::kNoAnswer);
}

TEST_F(CommonStepTest, TheStepsNameTheirStatesAsTheBoardsUpdateNodeShowsThem)
{
    // These steps are never run, only asked for names, so empty paths are enough.
    FwuUpdateEthernetStep firmwareUpdater(&log_, "", IpV4Address(kBoard), "", "", "", sessions_,
                                          bootModes_, resetPins_, false);
    UpdateStep application(&log_, "", IpV4Address(kBoard), "", "", "", sessions_, bootModes_,
                           resetPins_, false);
    ReviveFromFwp2Mode revive(&log_, "", IpV4Address(kBoard), "", "", "", sessions_, bootModes_,
                              resetPins_);
    using Fwu = FwuUpdateEthernetStep::States;
    using Update = UpdateStep::StateType;
    using Revive = ReviveFromFwp2Mode::StateType;
    // Wraps a bare state in the value type that the step's naming method takes. The two lambdas
    // below do the same for the other steps.
    auto fwu = [&](Fwu state) {
        return firmwareUpdater.getStepStateAsString(FwuUpdateEthernetStep::StateValue(state, 1, 1));
    };
    auto update = [&](Update state) {
        return application.getStepStateAsString(UpdateStep::StateValue(state, 1, 1));
    };
    auto reviving = [&](Revive state) {
        return revive.getStepStateAsString(ReviveFromFwp2Mode::StateValue(state, 1, 1));
    };
    EXPECT_EQ(fwu(Fwu::AcquireResources), "Acquiring resources");
    // The texts are compared letter for letter, so a change of wording in a step has to be made
    // here too.
    EXPECT_EQ(fwu(Fwu::SetEthernetBootMode), "Set rthernet boot mode");
    EXPECT_EQ(fwu(Fwu::WaitForFirmwareUpdaterUpdateDone), "Wait for FirmwareUpdater update done");
    EXPECT_EQ(fwu(Fwu::Success), "Success");
    // A number outside the named states must still give a text. The fallback is not the same
    // everywhere: this step has its own, while the other two say "Unknown".
    EXPECT_EQ(fwu(static_cast<Fwu>(20)), "Unknow state");
    EXPECT_EQ(update(Update::CheckIfUpdateNeeded), "CheckIfUpdateNeeded");
    EXPECT_EQ(update(Update::VerifyPackageVersion), "VerifyPackageVersion");
    EXPECT_EQ(update(Update::Success), "Success");
    EXPECT_EQ(update(static_cast<Update>(21)), "Unknown");
    EXPECT_EQ(reviving(Revive::PreverifyFirmware), "PreverifyFirmware");
    EXPECT_EQ(reviving(Revive::Canceled), "Canceled");
    EXPECT_EQ(reviving(static_cast<Revive>(19)), "Unknown");
    EXPECT_STREQ(firmwareUpdater.getName(), "FwuUpdateEthernetStep");
    EXPECT_STREQ(application.getName(), "UpdateStep");
    EXPECT_STREQ(revive.getName(), "ReviveFromFwp2Mode");
}

}  // namespace
