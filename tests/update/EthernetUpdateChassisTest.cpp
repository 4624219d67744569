// An input board in slot IB1 of the simulated matrix frame (172.16.16.0 in
// a control network of the test's own) updated and revived over Ethernet
// as the daemon's update engine would: the task "UpdateTaskIB1" with the
// firmware-updater step and the application step, and "ReviveTaskIB1"
// with the revive from updater mode. The frame's reset and boot lines go
// through the expander and the frame GPIO device; images go by curl to the
// board's tftpd-hpa and back, and are compared with cmp.
#include "update/FwuUpdateEthernetStep.h"
#include "update/ReviveFromFwp2Mode.h"
#include "update/Task.h"
#include "update/UpdateStep.h"

#include "TaskWatcher.h"
#include "app/ZarnGpio.h"
#include "boards/BoardDescriptor.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/Platform.h"
#include "sim/BoardSlots.h"
#include "sim/Sandbox.h"
#include "sim/SimChassis.h"
#include "sim/SimPlatform.h"
#include "support/TestNetworkNamespace.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Named: the suite is built as one unit with the other chassis tests.
namespace ethernet_update {

// The slot's address, used for tasks, steps and the simulated slot. upload(), download() and the
// refusal status of the dropped-application test spell the same address out, so a change here has
// to be made there too.
const char* const kIb1 = "172.16.16.0";
const char* const kProduct = "ZARN-4IB-T";
// The suffix the steps put on their statuses once the board is identified. It must agree with the
// serial and part number that SetUp gives the board. Statuses are compared as whole strings, so
// the missing space after "sn:" matters; the device text from deviceIdentified does have one.
const char* const kDescription = "(172.16.16.0, ZARN-4IB-T, pn: 73402208, sn:A1B2C3)";

// Reads in binary so that no byte is changed. A file that cannot be opened yields an empty string,
// so two missing files would compare equal; the comparisons below hold because the package side
// was written by writePackage.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Formats bytes as they stand in the transaction log: a space before each, then two capital hex
// digits, so 0B 3A becomes " 0B 3A" and can follow "rx" directly.
std::string hexOf(const std::string& bytes)
{
    std::string text;
    for (const char c : bytes) {
        char byte[4];
        // The buffer holds exactly the space, two digits and the terminator. Without the cast a
        // byte from 0x80 up could become a negative int, print as FFFFFFxx and be cut off to "
        // FF".
        std::snprintf(byte, sizeof byte, " %02X", static_cast<unsigned char>(c));
        text += byte;
    }
    return text;
}

class EthernetUpdateChassisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ns_.isReady());
        ASSERT_TRUE(ns_.addLoopbackAddress("172.16.255.254", 16));
        savedRoot_ = bxr::SystemRoot::get();
        // The root carries the test's name, so flash, package and transaction log are not shared
        // between tests. The former root is kept for TearDown to put back.
        root_ = savedRoot_ + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(sim::Sandbox::layOut(root_));
        // "ip netns exec ctrl" finds the control network here, as on the
        // device.
        std::filesystem::create_symlink(ns_.getPath(), root_ + "/var/run/netns/ctrl");
        chassis_ = std::make_unique<sim::SimChassis>(root_);
        chassis_->populateStandard();
        platform_ = std::make_unique<sim::SimPlatform>(*chassis_);
        // Has to come before the GPIO setup below, which asks Platform::get() for its I2C bus and
        // would otherwise not get the simulated one.
        bxr::Platform::select(platform_.get());
        // The slot is wired to the pin of the first row of zarnBoards. The reset manager below is
        // built from the same table, so the line it drives for this address is the one the
        // simulated slot watches.
        chassis_->boardSlots()->configure({{"IB1", kIb1, zarnBoards[0].pin, 1}}, ns_.getPath());
        sim::BoardEmulator::Identity identity;
        identity.serialNumber = "A1B2C3";
        identity.partNumber = "73402208";
        ASSERT_EQ(chassis_->boardSlots()->seat("IB1", "IB", identity), "");
        flash_ = chassis_->boardSlots()->flashFolder("IB1");
        ASSERT_FALSE(flash_.empty());

        gpio_ = std::make_unique<ZarnGpio>();
        ASSERT_EQ(gpio_->initMax7314(bxr::Platform::get().i2cBus("/dev/i2c-2")), 0);
        resetPins_ = std::make_unique<ResetPinControlManager>(
            gpio_->getMax7314(),
            std::vector<BoardDescriptor>(zarnBoards, zarnBoards + kZarnBoardCount));
        bootModes_ = std::make_unique<BootModeControlManager>(gpio_->getGpio(ZarnGpio::IoBootRs),
                                                              gpio_->getGpio(ZarnGpio::IoBootEth));
        sessions_ = std::make_unique<Fwp2MessageHandlerManager>(4, ns_.getPath());
        writePackage("");
    }

    // The sessions and the GPIO users go before the chassis. The platform is deselected before its
    // object is destroyed, because select() was given a bare pointer that would otherwise dangle.
    void TearDown() override
    {
        sessions_.reset();
        resetPins_.reset();
        gpio_.reset();
        chassis_.reset();
        bxr::Platform::select(nullptr);
        platform_.reset();
        bxr::SystemRoot::set(savedRoot_);
    }

    // Three images; `applicationPaths` replaces the application's one local
    // path.
    void writePackage(const std::string& applicationPaths)
    {
        // May be called again within a test to replace the package: the directories may already
        // exist, and every file written here is overwritten. The paths stay the same, so update()
        // and revive() pick up the new content.
        package_ = root_ + "/pkg";
        boards_ = package_ + "/boards";
        versionFile_ = package_ + "/version.xml";
        std::filesystem::create_directories(boards_);
        std::filesystem::create_directories(package_ + "/images");
        // Each stream is a temporary that closes at the end of its statement, so the file is
        // complete before anything reads it. The images differ in both seed and size, so none can
        // pass for another in a comparison.
        std::ofstream(package_ + "/images/app.bin", std::ios::binary) << image('A', 5000);
        std::ofstream(package_ + "/images/app_v12.bin", std::ios::binary) << image('V', 4000);
        std::ofstream(package_ + "/images/dsp.bin", std::ios::binary) << image('D', 3000);
        std::ofstream(package_ + "/images/fwu.bin", std::ios::binary) << image('F', 2000);
        // One record serves the package and every file in it, so all carry the same version. Major
        // 2, minor 1, hotfix 0 and rc 3 are what the first test later reads back from the board as
        // "v2.1.0b3".
        const std::string record =
            "<version><major>2</major><minor>1</minor><hotfix>0</hotfix><rc>3</rc></version>"
            "<date><year>2026</year><month>11</month><day>2</day><hour>8</hour>"
            "<minute>15</minute></date>";
        std::ofstream(versionFile_) << "<?xml version=\"1.0\"?><package><packageVersion>" + record +
                                           "</packageVersion>"
                                           "<file><name>app.bin</name><firmwareVersion>" +
                                           record +
                                           "</firmwareVersion></file>"
                                           "<file><name>app_v12.bin</name><firmwareVersion>" +
                                           record +
                                           "</firmwareVersion></file>"
                                           "<file><name>dsp.bin</name><firmwareVersion>" +
                                           record +
                                           "</firmwareVersion></file>"
                                           "<file><name>fwu.bin</name><firmwareVersion>" +
                                           record + "</firmwareVersion></file></package>";
        // An empty argument means the plain single path. Anything else is put in as raw XML, which
        // lets a test supply several localPath elements or a faulty one.
        const std::string application =
            applicationPaths.empty() ? "<localPath>images/app.bin</localPath>" : applicationPaths;
        // The file is named after the part number given to the board in SetUp; the two must match
        // for the steps to find it. The first literal is wrapped in std::string because kProduct
        // is a plain pointer and two pointers cannot be added.
        std::ofstream(boards_ + "/73402208.xml")
            << std::string("<?xml version=\"1.0\"?><board><productName>") + kProduct +
                   "</productName><fileSets><update>"
                   "<file><title>CPU Application</title>" +
                   application +
                   "<remoteName>cpu_application.bin</remoteName></file>"
                   "<file><title>DSP</title><localPath>images/dsp.bin</localPath>"
                   "<remoteName>dsp.bin</remoteName>"
                   "</file></update>"
                   "<firmwareUpdaterUpdateEthernet><file><title>Firmware updater</title>"
                   "<localPath>images/fwu.bin</localPath><remoteName>fwu_stage.bin</remoteName>"
                   "</file></firmwareUpdaterUpdateEthernet></fileSets></board>";
    }

    // Byte i is the seed plus i modulo 97, so the pattern repeats every 97 bytes. With 'A' (0x41)
    // it runs up to 0xA1 and so includes bytes outside ASCII. TFTP's usual 512-byte blocks do not
    // line up with it: the second block starts at 512 % 97 = 27, with 0x5C, so swapped or repeated
    // blocks show up in a comparison.
    static std::string image(char seed, std::size_t size)
    {
        std::string bytes(size, seed);
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>(seed + static_cast<char>(i % 97));
        }
        return bytes;
    }

    // Runs a task to its end and returns its exit status. The watcher subscribes before start() so
    // that no early status is lost, and it is a fixture member, so it outlives the task.
    Task::ExitStatus runTask(const std::shared_ptr<Task>& task)
    {
        task->stepStateChanged.addDelegate<TaskWatcher, &TaskWatcher::onState>(&watcher_);
        task->statusMessage.addDelegate<TaskWatcher, &TaskWatcher::onStatus>(&watcher_);
        task->deviceIdentified.addDelegate<TaskWatcher, &TaskWatcher::onDevice>(&watcher_);
        EXPECT_EQ(task->start(), 0);
        // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
        // value. After a timeout the code therefore goes on and still stops the task.
        EXPECT_TRUE(waitUntil([&] { return !task->isRunning(); }, std::chrono::minutes(3)));
        task->stop();
        // Kept because download() and the cmp check rebuild logged command lines from this
        // directory after the task object is gone.
        workDirectory_ = task->getWorkDirectory();
        return task->getExitStatus();
    }

    // The order of the two addStep calls matters: the updater's step runs first, so a failing test
    // sees the failure at fwu.bin and the application step is not reached.
    Task::ExitStatus update()
    {
        auto task = std::make_shared<Task>(IpV4Address(kIb1), "UpdateTaskIB1");
        EXPECT_FALSE(task->addStep<FwuUpdateEthernetStep>(
                             IpV4Address(kIb1), package_.c_str(), boards_.c_str(),
                             versionFile_.c_str(), *sessions_, *bootModes_, *resetPins_, false)
                         .hasError());
        EXPECT_FALSE(task->addStep<UpdateStep>(IpV4Address(kIb1), package_.c_str(), boards_.c_str(),
                                               versionFile_.c_str(), *sessions_, *bootModes_,
                                               *resetPins_, false)
                         .hasError());
        return runTask(task);
    }

    // The application step alone.
    Task::ExitStatus updateApplication()
    {
        auto task = std::make_shared<Task>(IpV4Address(kIb1), "UpdateTaskIB1");
        EXPECT_FALSE(task->addStep<UpdateStep>(IpV4Address(kIb1), package_.c_str(), boards_.c_str(),
                                               versionFile_.c_str(), *sessions_, *bootModes_,
                                               *resetPins_, false)
                         .hasError());
        return runTask(task);
    }

    // The board's flash holds the package's images.
    void storeImages() const
    {
        // Files are stored under their remote names, since those are what the steps ask the board
        // for. Without overwrite_existing, copy_file would fail on a file already in the flash.
        // The updater image is not stored.
        std::filesystem::copy_file(package_ + "/images/app.bin", flash_ + "/cpu_application.bin",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(package_ + "/images/dsp.bin", flash_ + "/dsp.bin",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // The revive is a single step and the updater image is not part of it; the tests that use it
    // look only at the application and the DSP image.
    Task::ExitStatus revive()
    {
        auto task = std::make_shared<Task>(IpV4Address(kIb1), "ReviveTaskIB1");
        EXPECT_FALSE(task->addStep<ReviveFromFwp2Mode>(IpV4Address(kIb1), package_.c_str(),
                                                       boards_.c_str(), versionFile_.c_str(),
                                                       *sessions_, *bootModes_, *resetPins_)
                         .hasError());
        return runTask(task);
    }

    // The last texts the task sent, for a failure's message.
    std::string story()
    {
        // Takes the watcher's lock because its lists are filled from the task's delegates.
        // Elsewhere the tests read them directly, but only after runTask has stopped the task.
        std::lock_guard<std::mutex> guard(watcher_.mutex);
        std::string text;
        // The size is checked first because the subtraction is unsigned and would wrap with fewer
        // than six entries. With nine statuses it starts at index 3. The loop over the exchanges
        // does the same with 40.
        const std::size_t from = watcher_.statuses.size() > 6 ? watcher_.statuses.size() - 6 : 0;
        for (std::size_t i = from; i < watcher_.statuses.size(); ++i) {
            text += "\n  " + watcher_.statuses[i];
        }
        const std::vector<std::string> exchanges = transactions("fwp2 IB1");
        for (std::size_t i = exchanges.size() > 40 ? exchanges.size() - 40 : 0;
             i < exchanges.size(); ++i) {
            text += "\n  " + exchanges[i];
        }
        return text;
    }

    // Reads the log afresh on each call and keeps the lines that begin with the prefix, in the
    // order they were logged. A log that cannot be opened gives an empty list.
    std::vector<std::string> transactions(const std::string& prefix) const
    {
        std::ifstream in(root_ + "/sim/transactions.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    // Counts only lines equal to the whole text. transactions() alone would also let through
    // longer lines that merely begin with it, such as a command with one more argument.
    std::size_t count(const std::string& line) const
    {
        const std::vector<std::string> lines = transactions(line);
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    // Forgets what the board was told so far.
    void clearTransactions() const { std::ofstream(root_ + "/sim/transactions.log"); }

    // Builds the exact line the log holds for an upload, options and their order included. The -T
    // directly after the timeout is what tells uploads from downloads, and the tests search for
    // that prefix to show that nothing was uploaded.
    std::string upload(const std::string& image, const std::string& remote) const
    {
        return "run /usr/sbin/ip netns exec ctrl /usr/bin/curl -s --connect-timeout 18 -T " +
               package_ + "/" + image + " tftp://172.16.16.0/" + remote;
    }
    // Valid only after a task has run, since runTask sets the work directory; each task run
    // replaces it, so the line refers to the latest one.
    std::string download(const std::string& remote) const
    {
        return "run /usr/sbin/ip netns exec ctrl /usr/bin/curl -s --connect-timeout 18 "
               "tftp://172.16.16.0/" +
               remote + " -o " + workDirectory_ + "/" + remote;
    }

    // Declared first and therefore destroyed last, after the members that were given its path.
    TestNetworkNamespace ns_;
    std::string savedRoot_;
    std::string root_;
    std::string flash_;
    std::unique_ptr<sim::SimChassis> chassis_;
    std::unique_ptr<sim::SimPlatform> platform_;
    std::unique_ptr<ZarnGpio> gpio_;
    std::unique_ptr<ResetPinControlManager> resetPins_;
    std::unique_ptr<BootModeControlManager> bootModes_;
    std::unique_ptr<Fwp2MessageHandlerManager> sessions_;
    std::string package_;
    std::string boards_;
    std::string versionFile_;
    std::string workDirectory_;
    TaskWatcher watcher_;
};

// The first run must write and read back every image; the second runs on the flash that the first
// left behind and must find nothing to write.
TEST_F(EthernetUpdateChassisTest, AnEmptyBoardGetsEveryImageAndTheSecondRunWritesNone)
{
    ASSERT_EQ(update(), Task::Success) << story();

    EXPECT_EQ(readFile(flash_ + "/cpu_application.bin"), readFile(package_ + "/images/app.bin"));
    EXPECT_EQ(readFile(flash_ + "/dsp.bin"), readFile(package_ + "/images/dsp.bin"));
    // The board replaced its updater with the staged image.
    EXPECT_EQ(readFile(flash_ + "/fwu.bin"), readFile(package_ + "/images/fwu.bin"));
    EXPECT_FALSE(std::filesystem::exists(flash_ + "/fwu_stage.bin"));

    EXPECT_EQ(count(upload("images/app.bin", "cpu_application.bin")), 1u);
    EXPECT_EQ(count(download("cpu_application.bin")), 1u);
    // The upload is checked by fetching the file back into the work directory and comparing it
    // with the package's image, so one upload, one download and one cmp are expected.
    EXPECT_EQ(count("run /bin/busybox cmp -s " + package_ + "/images/app.bin " + workDirectory_ +
                    "/cpu_application.bin"),
              1u);
    EXPECT_EQ(count(upload("images/fwu.bin", "fwu_stage.bin")), 1u);

    const std::vector<std::string> requests = transactions("fwp2 IB1 rx");
    // Gives the index of the first matching request, or the number of requests when there is none.
    // A missing line therefore sorts after every line that is present, which the order checks
    // below have to allow for.
    auto position = [&](const std::string& line) {
        return std::find(requests.begin(), requests.end(), line) - requests.begin();
    };
    // The updater file is asked for without "_stage"; its being out of
    // date clears the application's record before anything is uploaded.
    const std::string askUpdater =
        "fwp2 IB1 rx" + hexOf(std::string("\x0B\x3A\x09\x0A\x07", 5) + "fwu.bin");
    EXPECT_LT(position(askUpdater), static_cast<long>(requests.size()));
    // The lengths are passed explicitly because the second run of bytes contains zeros, at which
    // the plain constructor would stop. The names are joined on as separate strings because a hex
    // escape takes in every hex digit after it: in "\x13cpu" the c would become part of the
    // number.
    const std::string cleared =
        "fwp2 IB1 rx" +
        hexOf(std::string("\x46\x42\x44\x0A\x13", 5) + "cpu_application.bin" +
              std::string("\x12\x2D\x08\x00\x10\x00\x20\x00\x2A\x0A\x08\x01\x10\x01\x18\x01\x20"
                          "\x00\x28\x00\x38\x00\x48\x00\x52\x04\x08\x00\x12\x00\x62\x0F",
                          32) +
              "CPU Application");
    const std::string prepare = "fwp2 IB1 rx 04 2A 02 08 29";
    const std::string updaterUpdate = "fwp2 IB1 rx 04 2A 02 08 2A";
    const std::string application = "fwp2 IB1 rx 04 2A 02 08 1E";
    // Each check also proves that its left side was found, since a missing line has the highest
    // index. The last request of the chain has nothing after it, so its presence is proved by the
    // comparison with requests.back().
    EXPECT_LT(position(cleared), position(prepare));
    EXPECT_LT(position(prepare), position(updaterUpdate));
    EXPECT_LT(position(updaterUpdate), position(application));
    EXPECT_EQ(requests.back(), application);
    EXPECT_EQ(transactions("board IB1 rx").back(), "board IB1 rx GET /.ManufacturerName");

    EXPECT_EQ(watcher_.statuses.back(), std::string("Success, step finished.") + kDescription);
    EXPECT_EQ(watcher_.device, "ZARN-4IB-T, pn: 73402208, sn: A1B2C3");
    // The application shows the package record its updater stores.
    EXPECT_EQ(chassis_->boardSlots()->board("IB1")->getValue("/MANAGEMENT/UID/PACKAGE", "Version"),
              "v2.1.0b3");

    // Both records are emptied, or the uploads and statuses of the first run would be counted
    // again for the second.
    clearTransactions();
    watcher_.statuses.clear();
    ASSERT_EQ(update(), Task::Success) << story();
    // This request is sent in either run, while the one for the updater's update and the clearing
    // of the record appear only when the updater image is out of date.
    EXPECT_EQ(count(prepare), 1u);
    EXPECT_EQ(count(updaterUpdate), 0u);
    EXPECT_EQ(count(cleared), 0u);
    EXPECT_TRUE(transactions("run /usr/sbin/ip netns exec ctrl /usr/bin/curl -s "
                             "--connect-timeout 18 -T")
                    .empty());
    const std::vector<std::string> second = transactions("fwp2 IB1 rx");
    const auto readBack = std::find(second.begin(), second.end(), "fwp2 IB1 rx 02 5A 00");
    ASSERT_NE(readBack, second.end());
    EXPECT_EQ(second.back(), application);
    EXPECT_TRUE(watcher_.sawStatus(
        std::string("Firmware is compatible, update is not needed:images/dsp.bin[dsp.bin]") +
        kDescription));
}

// The attributed path must win although the plain one stands before it in the file. The two images
// differ in seed and in size, 5000 against 4000 bytes, so the flash shows which one was taken.
TEST_F(EthernetUpdateChassisTest, TheApplicationFollowsTheBoardsHardwareVersion)
{
    // V12_AAAA without its last letter picks the attributed path.
    writePackage(
        "<localPath>images/app.bin</localPath>"
        "<localPath hwVersion=\"V12_AAA\">images/app_v12.bin</localPath>");
    // The application step alone is enough here, and it leaves the updater out of the counts.
    ASSERT_EQ(updateApplication(), Task::Success) << story();
    EXPECT_EQ(count(upload("images/app_v12.bin", "cpu_application.bin")), 1u);
    EXPECT_EQ(readFile(flash_ + "/cpu_application.bin"),
              readFile(package_ + "/images/app_v12.bin"));

    // The revive asks with no hardware text: the plain path, which differs.
    clearTransactions();
    ASSERT_EQ(revive(), Task::Success) << story();
    EXPECT_EQ(count(upload("images/app.bin", "cpu_application.bin")), 1u);
    EXPECT_EQ(readFile(flash_ + "/cpu_application.bin"), readFile(package_ + "/images/app.bin"));
}

TEST_F(EthernetUpdateChassisTest, AReviveRewritesOnlyTheCopiesThatDiffer)
{
    // With matching copies already in the flash the revive still downloads each file to compare
    // it, but uploads none.
    storeImages();
    ASSERT_EQ(revive(), Task::Success) << story();
    EXPECT_TRUE(transactions("run /usr/sbin/ip netns exec ctrl /usr/bin/curl -s "
                             "--connect-timeout 18 -T")
                    .empty());
    EXPECT_EQ(count(download("cpu_application.bin")), 1u);
    EXPECT_EQ(count(download("dsp.bin")), 1u);
    // No version record is written (SetFirmwareVersion is command 8).
    for (const std::string& line : transactions("fwp2 IB1 rx")) {
        // The first 18 characters are the 12 of "fwp2 IB1 rx " and two bytes of three characters
        // each. The record written in the first test begins with these same bytes.
        EXPECT_NE(line.substr(0, 18), "fwp2 IB1 rx 46 42 ") << line;
    }
    EXPECT_EQ(transactions("fwp2 IB1 rx").back(), "fwp2 IB1 rx 04 2A 02 08 1E");

    ASSERT_EQ(chassis_->boardSlots()->corruptFlashFile("IB1", "dsp.bin"), "");
    clearTransactions();
    // Cleared so that sawStatus cannot be satisfied by a status of the first revive.
    watcher_.statuses.clear();
    ASSERT_EQ(revive(), Task::Success) << story();
    EXPECT_TRUE(watcher_.sawStatus(std::string("Firmware mismatch: images/dsp.bin[dsp.bin]") +
                                   kDescription));
    // Comparing the whole list shows both that the damaged file was uploaded once and that the
    // intact application was left alone.
    EXPECT_EQ(transactions("run /usr/sbin/ip netns exec ctrl /usr/bin/curl -s "
                           "--connect-timeout 18 -T"),
              (std::vector<std::string>{upload("images/dsp.bin", "dsp.bin")}));
    EXPECT_EQ(readFile(flash_ + "/dsp.bin"), readFile(package_ + "/images/dsp.bin"));
}

TEST_F(EthernetUpdateChassisTest, FailedTransfersEndTheStepWithCurlsStatus)
{
    // The upload's transfer ends with 6; downloads still go.
    ASSERT_TRUE(sim::Sandbox::setProgram(
        root_, "/usr/bin/curl",
        "case \" $* \" in *' -T '*) exit 6;; esac\nexec /usr/bin/curl \"$@\"\n"));
    EXPECT_EQ(update(), Task::Failed);
    EXPECT_EQ(watcher_.statuses.back(), std::string("Failed to upload firmware(Curl error: 6): "
                                                    "images/fwu.bin[fwu_stage.bin]") +
                                            kDescription);

    // A different exit code from the first part, so the status checked below cannot be a leftover
    // of the earlier failure.
    ASSERT_TRUE(sim::Sandbox::setProgram(
        root_, "/usr/bin/curl",
        "case \" $* \" in *' -T '*) exit 7;; esac\nexec /usr/bin/curl \"$@\"\n"));
    watcher_.statuses.clear();
    EXPECT_EQ(revive(), Task::Failed);
    // Nothing is on the board: the first download fails.
    EXPECT_EQ(watcher_.statuses.back().substr(0, 40), "Failed to download firmware(Curl error: ");

    // To get as far as an upload, the revive needs downloads that succeed and a copy that differs.
    // Hence both images are stored first and only then is the application damaged.
    storeImages();
    ASSERT_EQ(chassis_->boardSlots()->corruptFlashFile("IB1", "cpu_application.bin"), "");
    watcher_.statuses.clear();
    EXPECT_EQ(revive(), Task::Failed);
    EXPECT_EQ(watcher_.statuses.back(), std::string("Failed to upload firmware(Curl error: )7: "
                                                    "images/app.bin[cpu_application.bin]") +
                                            kDescription);
}

// The package broke between the update's request and its task: the step
// finds it when it reads the package, and writes nothing.
TEST_F(EthernetUpdateChassisTest, APackageThatCannotBeReadEndsTheStepBeforeAnyWrite)
{
    // Leaves a version file whose elements are never closed, while the board file and the images
    // remain intact.
    std::ofstream(versionFile_, std::ios::trunc) << "<package><packageVersion>";
    EXPECT_EQ(update(), Task::Failed);
    const std::string prefix = "Firmware package cannot be read: " + versionFile_ + ": ";
    ASSERT_FALSE(watcher_.statuses.empty());
    // Only the text up to the file's path is compared; what follows is the reader's own
    // description of the fault.
    EXPECT_EQ(watcher_.statuses.back().substr(0, prefix.size()), prefix) << story();
    // The prefix stops at the program's name, so this rules out downloads as well as uploads.
    EXPECT_TRUE(transactions("run /usr/sbin/ip netns exec ctrl /usr/bin/curl").empty());
    EXPECT_FALSE(std::filesystem::exists(flash_ + "/fwu_stage.bin"));
}

// The readers would drop the application: the updater's step, first of
// the task, refuses it as well as the application's and the revive, and
// the board gets nothing.
TEST_F(EthernetUpdateChassisTest, AnApplicationTheReadersWouldDropIsRefusedBeforeAnyWrite)
{
    // The first path resolves to a place beside the package folder; the second names a file that
    // exists inside it but has no content.
    const struct
    {
        const char* paths;
        const char* fault;
    } cases[] = {
        {"<localPath>../app.bin</localPath>", "local path ../app.bin leaves the package folder"},
        {"<localPath>images/empty.bin</localPath>", "image images/empty.bin is empty"},
    };
    // Opening and closing the stream is enough to create the file with zero bytes. It is made
    // once, since writePackage does not touch it in the loop.
    std::ofstream(package_ + "/images/empty.bin").close();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paths);
        writePackage(c.paths);
        // The whole text is compared. It names the board file and ends in the bare address, not in
        // kDescription.
        const std::string status = "Firmware package cannot be read: " + boards_ +
                                   "/73402208.xml: " + c.fault + "(172.16.16.0)";
        watcher_.statuses.clear();
        EXPECT_EQ(update(), Task::Failed);
        EXPECT_EQ(watcher_.lastStatus(), status) << story();
        watcher_.statuses.clear();
        EXPECT_EQ(revive(), Task::Failed);
        EXPECT_EQ(watcher_.lastStatus(), status) << story();
        // The log is not cleared between the cases, so this covers both the update and the revive,
        // and any earlier case too.
        EXPECT_TRUE(transactions("run /usr/sbin/ip netns exec ctrl /usr/bin/curl").empty());
        EXPECT_FALSE(std::filesystem::exists(flash_ + "/fwu_stage.bin"));
        EXPECT_FALSE(std::filesystem::exists(flash_ + "/cpu_application.bin"));
    }
}

TEST_F(EthernetUpdateChassisTest, ABoardThatRefusesWritesFailsTheUpload)
{
    // Here the refusal comes from the simulated TFTP server and curl itself is left as it is,
    // unlike the test that replaces the program. The curl code is therefore left out of the
    // comparison.
    ASSERT_EQ(chassis_->boardSlots()->setTftpMode("IB1", sim::TftpServer::Mode::WritesRefused), "");
    EXPECT_EQ(update(), Task::Failed);
    const std::string prefix = "Failed to upload firmware(Curl error: ";
    EXPECT_EQ(watcher_.statuses.back().substr(0, prefix.size()), prefix);
    EXPECT_FALSE(std::filesystem::exists(flash_ + "/fwu_stage.bin"));
}

}  // namespace ethernet_update
