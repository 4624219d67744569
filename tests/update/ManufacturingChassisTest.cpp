// The serial updater update and the two manufacturing steps on boards of
// the simulated matrix frame, run by tasks as the update engine would run
// them: the frame's reset and boot lines through the expander and the frame
// GPIO device, the boards' updaters over UDP in a namespace of the test's
// own, Debian's stm32flash on "/dev/ttymxc1", a package and a production
// file of the test's own in the sandbox.
#include "update/Bx3ResetPinControlManager.h"
#include "update/FwUpdaterUpdateStep.h"
#include "update/ManufacturingStepDfu.h"
#include "update/ManufacturingStepUid.h"
#include "update/ProductHandler.h"
#include "update/ReviveFromDeadState.h"
#include "update/Task.h"
#include "update/UpdateManager.h"

#include "TaskWatcher.h"
#include "app/ZarnGpio.h"
#include "boards/BoardDescriptor.h"
#include "fwp2/commands/SetFirmwareVersion.h"
#include "objecttree/RecordingLog.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/Platform.h"
#include "sim/BoardSlots.h"
#include "sim/Sandbox.h"
#include "sim/SimChassis.h"
#include "sim/SimPlatform.h"
#include "sim/TransactionLog.h"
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

namespace manufacturing {

// Slot IB1's address. The simulated slot, the production file and the steps are all keyed by it,
// so a changed value has to stay inside the /16 that SetUp puts on the loopback, and
// kLongDescription has to change with it.
const char* const kIb1 = "172.16.16.0";
const char* const kIb2 = "172.16.16.1";
// The product name is both on the seated board and in each board file of the package;
// kLongDescription and the expected device strings repeat it literally.
const char* const kProduct = "ZARN-4IB";
// SetMode(PRODUCTION_MODE) as it goes out.
const char* const kSetProductionMode = "04 2A 02 08 0A";

// Turns raw bytes into the text form the expected datagrams are written in, such as "04 2A 02".
std::string hex(const std::string& bytes)
{
    std::string text =
        sim::TransactionLog::hexBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // The first character is dropped so that the text starts with a digit, as kSetProductionMode
    // does. The empty case is split off because substr(1) on an empty string throws
    // std::out_of_range.
    return text.empty() ? text : text.substr(1);
}

// Builds a test image whose bytes climb by 7 and wrap at 256. With seed 'f' (102) the first bytes
// are 102, 109, 116. Images with different seeds differ at every index, so one file written in the
// other's place is noticed.
std::string image(std::size_t size, char seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(seed + static_cast<char>(i * 7));
    }
    return bytes;
}

// Each test gets its own sandbox, simulated frame and package. The run helpers build a task with
// one step, wait for it to end and return its exit status; the tests then compare what watcher_
// recorded, what the transaction log holds and what the simulated board kept.
class ManufacturingChassisTest : public ::testing::Test
{
protected:
    // The order matters: the platform must be selected before the GPIO opens its bus, and the
    // package must be written before the manager is given its path. A fatal failure here skips the
    // test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(ns_.isReady());
        ASSERT_TRUE(ns_.addLoopbackAddress("172.16.255.254", 16));
        // Read before the sandbox is laid out, because TearDown puts this value back. The test's
        // name is appended, so each test has a directory and a transaction log of its own.
        savedRoot_ = bxr::SystemRoot::get();
        root_ = savedRoot_ + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(sim::Sandbox::layOut(root_));
        chassis_ = std::make_unique<sim::SimChassis>(root_);
        chassis_->populateStandard();
        platform_ = std::make_unique<sim::SimPlatform>(*chassis_);
        bxr::Platform::select(platform_.get());
        // The slots take their pins from zarnBoards, the same table resetPins_ gets below.
        // Simulation and code under test therefore agree on which pin belongs to which board.
        chassis_->boardSlots()->configure(
            {{"IB1", kIb1, zarnBoards[0].pin, 1}, {"IB2", kIb2, zarnBoards[1].pin, 2}},
            ns_.getPath());
        // Only IB1 gets a board; IB2 stays empty until a test seats one. An empty string means
        // success, so a failed seat prints its reason here.
        ASSERT_EQ(chassis_->boardSlots()->seat("IB1", "IB", {kProduct, "A1B2C3", "73402208", ""}),
                  "");

        gpio_ = std::make_unique<ZarnGpio>();
        // This has to succeed before resetPins_ is built, which takes the expander from gpio_.
        ASSERT_EQ(gpio_->initMax7314(bxr::Platform::get().i2cBus("/dev/i2c-2")), 0);
        resetPins_ = std::make_unique<ResetPinControlManager>(
            gpio_->getMax7314(),
            std::vector<BoardDescriptor>(zarnBoards, zarnBoards + kZarnBoardCount));
        // The simulated boards boot at the pin change itself: the boot
        // modes' settle times shrink to a short yield.
        bootModes_ = std::make_unique<BootModeControlManager>(
            gpio_->getGpio(ZarnGpio::IoBootRs), gpio_->getGpio(ZarnGpio::IoBootEth),
            [](std::chrono::milliseconds) {
                // The requested time is ignored: every settle wait takes 10 ms, whatever the boot
                // mode asks for.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            });
        // The sessions and the manager both get the namespace's path, since the boards' updaters
        // listen in there and not in the namespace of the test program.
        sessions_ = std::make_unique<Fwp2MessageHandlerManager>(8, ns_.getPath());
        // Sets package_, which is still empty before this call; the manager below is built with
        // it.
        writePackage();
        manager_ = std::make_unique<UpdateManager>(*resetPins_, gpio_->getGpio(ZarnGpio::IoBootRs),
                                                   gpio_->getGpio(ZarnGpio::IoBootEth),
                                                   package_.c_str(), ns_.getPath());
        writeProduction("");
    }

    // Takes things down users first: the manager was built on *resetPins_ and two lines of gpio_,
    // and resetPins_ on the expander inside gpio_. Resetting an empty pointer does nothing, so
    // this also copes with a SetUp that stopped early.
    void TearDown() override
    {
        manager_.reset();
        sessions_.reset();
        resetPins_.reset();
        gpio_.reset();
        chassis_.reset();
        // The selection is cleared before platform_ is destroyed, so that no pointer to a dead
        // platform stays selected.
        bxr::Platform::select(nullptr);
        platform_.reset();
        bxr::SystemRoot::set(savedRoot_);
    }

    // Writes a package of two images, a version file and two board files. The temporary streams
    // close at the end of their statements, so the files are complete on disk when the function
    // returns.
    void writePackage()
    {
        package_ = root_ + "/pkg";
        boardsFolder_ = package_ + "/boards";
        versionFile_ = package_ + "/version.xml";
        std::filesystem::create_directories(boardsFolder_);
        std::filesystem::create_directories(package_ + "/images");
        // The sizes come back in the expected flasher calls as hex lengths: 2048 is 0x800 and 4096
        // is 0x1000.
        fwuImage_ = image(2048, 'f');
        appImage_ = image(4096, 'a');
        std::ofstream(package_ + "/images/fwu.bin", std::ios::binary) << fwuImage_;
        std::ofstream(package_ + "/images/app.bin", std::ios::binary) << appImage_;
        // The package and both files carry the same version, 2.1.0 rc 3. The minor number must not
        // be 0, because giveBoardPackageVersions makes a record stale by setting it to 0.
        const std::string version =
            "<version><major>2</major><minor>1</minor><hotfix>0</hotfix><rc>3</rc></version>";
        std::ofstream(versionFile_) << "<?xml version=\"1.0\"?><package><packageVersion>" +
                                           version +
                                           "</packageVersion><file><name>fwu.bin</name>"
                                           "<firmwareVersion>" +
                                           version +
                                           "</firmwareVersion></file><file><name>app.bin</name>"
                                           "<firmwareVersion>" +
                                           version + "</firmwareVersion></file></package>";
        // Used for the updater update and for production alike, so both kinds of step write the
        // same two files. The updater fills 0x08000000 up to 0x08000800, well short of the
        // application at 0x08010000, so neither overwrites the other.
        const std::string files =
            "<file><title>Firmware updater</title><localPath>images/fwu.bin</localPath>"
            "<remoteName>fwu.bin</remoteName><startAddress>0x08000000</startAddress></file>"
            "<file><title>Application</title><localPath>images/app.bin</localPath>"
            "<remoteName>app.bin</remoteName><startAddress>0x08010000</startAddress></file>";
        // 73402208 is the part number of the board seated in IB1 and of both production entries.
        // One test deletes that file and leaves the other in place.
        for (const char* partNumber : {"73402208", "73400000"}) {
            std::ofstream(boardsFolder_ + "/" + partNumber + ".xml")
                << "<?xml version=\"1.0\"?><board><productName>" << kProduct
                << "</productName><fileSets><firmwareUpdaterUpdate>" << files
                << "</firmwareUpdaterUpdate><production>" << files
                << "</production></fileSets></board>";
        }
    }

    // IB1 and IB2 as the production file assigns them.
    void writeProduction(const std::string& ib1Extra)
    {
        // The path is the same on every call and the stream truncates, so a test that calls this
        // again replaces the file SetUp wrote.
        productionFile_ = root_ + "/production.xml";
        // `extra` is raw XML placed just before the slot's end tag, for instance a deviceName
        // element. An empty string leaves the slot without it.
        auto slot = [](const char* ip, const char* serial, const std::string& extra) {
            return std::string("<slot><ip>") + ip +
                   "</ip><partnumber>73402208</partnumber><serialnumber>" + serial +
                   "</serialnumber><macaddress>00:1A:2B:3C:4D:5E</macaddress><hardwareVersion>"
                   "<major>1</major><minor>2</minor><smdVariant>A</smdVariant><thdVariant>A"
                   "</thdVariant><productVariant>A</productVariant><moddingVariant>B"
                   "</moddingVariant></hardwareVersion>" +
                   extra + "</slot>";
        };
        std::ofstream(productionFile_) << "<?xml version=\"1.0\"?><production>" +
                                              slot(kIb1, "A1B2C3", ib1Extra) +
                                              slot(kIb2, "B2C3D4", "") + "</production>";
    }

    // Connects the task's three signals to the one watcher. Records of several tasks, or of
    // several runs in a test, therefore pile up in the same lists.
    std::shared_ptr<Task> makeTask(const char* address, const std::string& name)
    {
        auto task = std::make_shared<Task>(IpV4Address(address), name);
        task->stepStateChanged.addDelegate<TaskWatcher, &TaskWatcher::onState>(&watcher_);
        task->statusMessage.addDelegate<TaskWatcher, &TaskWatcher::onStatus>(&watcher_);
        task->deviceIdentified.addDelegate<TaskWatcher, &TaskWatcher::onDevice>(&watcher_);
        return task;
    }

    // Queued with the update manager, which holds the board in reset before
    // the task starts.
    Task::ExitStatus runTask(const std::shared_ptr<Task>& task)
    {
        const IpV4Address address = task->getIpAddress();
        EXPECT_TRUE(manager_->addTask(address, task));
        // A task that has left the queue is taken as finished, so the exit status is read only
        // after this. A timeout after three minutes marks the test failed but does not end it.
        EXPECT_TRUE(
            waitUntil([&] { return !manager_->isInQueue(address); }, std::chrono::minutes(3)));
        return task->getExitStatus();
    }

    // Without the manager: nothing but the step touches the board.
    Task::ExitStatus runAlone(const std::shared_ptr<Task>& task)
    {
        // The order is start, wait until the task no longer runs, stop, and only then read the
        // exit status.
        EXPECT_EQ(task->start(), 0);
        EXPECT_TRUE(waitUntil([&] { return !task->isRunning(); }, std::chrono::minutes(3)));
        task->stop();
        return task->getExitStatus();
    }

    // Runs the identity step, which talks to the board's updater and so needs sessions_ but no
    // flasher. With `alone` the manager is bypassed, for tests that count pin changes.
    Task::ExitStatus runUid(const char* address = kIb1, bool alone = false)
    {
        auto task = makeTask(address, "ProductionUid");
        EXPECT_FALSE(task->addStep<ManufacturingStepUid>(
                             IpV4Address(address), package_.c_str(), boardsFolder_.c_str(),
                             versionFile_.c_str(), productionFile_.c_str(), *sessions_, *bootModes_,
                             *resetPins_)
                         .hasError());
        return alone ? runAlone(task) : runTask(task);
    }

    // Runs the flash step, the counterpart of runUid: it takes flashers_ for the serial line
    // instead of sessions_.
    Task::ExitStatus runDfu(const char* address = kIb1, bool alone = false)
    {
        auto task = makeTask(address, "ProductionDfu");
        EXPECT_FALSE(task->addStep<ManufacturingStepDfu>(
                             IpV4Address(address), package_.c_str(), boardsFolder_.c_str(),
                             versionFile_.c_str(), productionFile_.c_str(), flashers_, *bootModes_,
                             *resetPins_)
                         .hasError());
        return alone ? runAlone(task) : runTask(task);
    }

    // `pins` replaces the reset pins for the step alone; the manager that queues the task keeps
    // using resetPins_. The tests reach the board's version comparison through `force`: false
    // compares, true writes regardless.
    Task::ExitStatus runFwu(bool force, ResetPinControlManagerBase* pins = nullptr)
    {
        auto task = makeTask(kIb1, "FwuSerialIB1");
        EXPECT_FALSE(task->addStep<FwUpdaterUpdateStep>(
                             IpV4Address(kIb1), package_.c_str(), boardsFolder_.c_str(),
                             versionFile_.c_str(), *sessions_, *bootModes_,
                             pins != nullptr ? *pins : *resetPins_, flashers_, force)
                         .hasError());
        return runTask(task);
    }

    // The board's version records of the package's files; `stale` gets an
    // older one.
    void giveBoardPackageVersions(const std::string& stale)
    {
        // Reads the package through the product code itself, so the names and versions given to
        // the board are the ones that code takes from the files.
        const ProductHandler product(73402208, package_, versionFile_, boardsFolder_);
        const auto list = product.getFirmwareUpdaterUpdateFirmwareList("");
        // A fatal assertion leaves only this helper, not the test. Callers therefore wrap the call
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(list.first.files.size(), 2u);
        auto session = sessions_->acquireNewFwp2MessageHandler(IpV4Address(kIb1));
        for (const FirmwareFileDescriptor& file : list.first.files) {
            PbUid2::PbFirmwareVersion version;
            version = file.firmwareVersion;
            if (file.remoteName == stale) {
                // The package's 2.1.0 becomes 2.0.0 for this one file. An empty `stale` matches no
                // remote name, so every record then equals the package.
                version.setMinorVersion(0);
            }
            PbFwp2Protocol::Linux::Command::SetFirmwareVersion command(file.remoteName, version);
            ASSERT_TRUE(session->messageHandler.sendCommandSync(&command).hasResult());
        }
    }

    // Reads the simulation's log afresh on each call and returns the lines that begin with
    // `prefix`, in file order, so back() is the latest one. An empty prefix returns the whole log.
    std::vector<std::string> transactions(const std::string& prefix) const
    {
        std::ifstream in(root_ + "/sim/transactions.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            // A line shorter than the prefix compares unequal rather than failing, since compare
            // cuts the range at the line's end.
            if (line.compare(0, prefix.size(), prefix) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // The datagrams the board's updater received, in hex.
    std::vector<std::string> received(const char* slot = "IB1")
    {
        std::vector<std::string> datagrams;
        for (const std::string& datagram :
             chassis_->boardSlots()->board(slot)->updater().getReceived()) {
            datagrams.push_back(hex(datagram));
        }
        return datagrams;
    }

    // Reads back what the simulated flash of a slot holds, for comparison with an image of the
    // same size.
    std::string flashAt(uint32_t address, std::size_t size, const char* slot = "IB1") const
    {
        std::string bytes(size, '\0');
        EXPECT_TRUE(chassis_->boardSlots()->flash(slot)->read(
            address, static_cast<uint32_t>(size), reinterpret_cast<uint8_t*>(bytes.data())));
        return bytes;
    }

    bool statusSeen(const std::string& text) { return watcher_.sawStatus(text); }

    // Members are destroyed in reverse order of declaration, so the namespace, being first,
    // outlives everything that was given its path.
    TestNetworkNamespace ns_;
    std::string savedRoot_;
    std::string root_;
    std::unique_ptr<sim::SimChassis> chassis_;
    std::unique_ptr<sim::SimPlatform> platform_;
    std::unique_ptr<ZarnGpio> gpio_;
    std::unique_ptr<ResetPinControlManager> resetPins_;
    std::unique_ptr<BootModeControlManager> bootModes_;
    std::unique_ptr<Fwp2MessageHandlerManager> sessions_;
    std::unique_ptr<UpdateManager> manager_;
    // The port appears literally in the expected stm32flash command lines. Both flashing steps and
    // the revive step share this one object.
    DfuFlasherManager flashers_{"/dev/ttymxc1"};
    std::string package_;
    std::string boardsFolder_;
    std::string versionFile_;
    std::string productionFile_;
    std::string fwuImage_;
    std::string appImage_;
    // The tasks' signals call into it by pointer, so it must stay alive for as long as a task may
    // still report.
    TaskWatcher watcher_;
};

const char* const kLongDescription = "(172.16.16.0, ZARN-4IB, pn: 73402208, sn:A1B2C3)";

TEST_F(ManufacturingChassisTest, TheIdentityStepWritesTheProductionRecordAndTheVersions)
{
    EXPECT_EQ(runUid(), Task::Success);

    // The operation mode is checked twice, because the first check finds the board outside
    // production mode and the step switches it. Then each of the two files passes through get, set
    // and verify, and a third GetNextFile finds nothing left and ends the step.
    EXPECT_EQ(watcher_.states,
              (std::vector<std::string>{
                  "Initialize", "AcquireResources", "SetBootMode", "CheckOperationMode",
                  "SetOperationMode", "CheckOperationMode", "SetUid", "CheckUid", "GetNextFile",
                  "SetFirmwareVersion", "VerifyFirmwareVersion", "GetNextFile",
                  "SetFirmwareVersion", "VerifyFirmwareVersion", "GetNextFile", "Success"}));
    const std::vector<std::string> datagrams = received();
    EXPECT_NE(std::find(datagrams.begin(), datagrams.end(), kSetProductionMode), datagrams.end());
    // The whole production record, no device name.
    EXPECT_NE(std::find(datagrams.begin(), datagrams.end(),
                        "32 1A 30 08 00 12 2C 08 E0 8E 80 23 12 06 41 31 42 32 43 33 1A 0C 08 01 "
                        "10 02 18 00 20 00 28 00 30 01 2A 07 42 72 65 6E 6E 69 78 32 06 00 1A 2B "
                        "3C 4D 5E"),
              datagrams.end());
    sim::BoardUpdater& updater = chassis_->boardSlots()->board("IB1")->updater();
    EXPECT_EQ(updater.getMode(), Brennix::Fwp2Protocol::PRODUCTION_MODE);
    EXPECT_EQ(updater.getIdentity().serialnumber(), "A1B2C3");
    ASSERT_NE(updater.getFirmwareVersion("app.bin"), nullptr);
    EXPECT_EQ(updater.getFirmwareVersion("app.bin")->minorversion(), 1u);
    ASSERT_NE(updater.getFirmwareVersion("fwu.bin"), nullptr);
    // The record carries the file's size in the package, 2048 bytes, although this step flashes
    // nothing.
    EXPECT_EQ(updater.getFirmwareVersion("fwu.bin")->length(), 2048u);
    EXPECT_EQ(watcher_.statuses.back(),
              std::string("ManufacturingStepUidUID Production succeeded.") + kLongDescription);
    EXPECT_TRUE(statusSeen("ManufacturingStepUidSetting Firmware version.images/fwu.bin(fwu.bin)"));
    EXPECT_EQ(watcher_.device, "ZARN-4IB, pn: 73402208, sn: A1B2C3");
}

TEST_F(ManufacturingChassisTest, ABoardBootingIntoProductionModeIsNotSwitched)
{
    // Set before the run, since it takes effect when the step boots the board.
    chassis_->boardSlots()->board("IB1")->updater().setBootsIntoProduction(true);

    EXPECT_EQ(runUid(), Task::Success);

    const std::vector<std::string> datagrams = received();
    // Checked twice over: no switching datagram reached the board, and the step never entered the
    // switching state.
    EXPECT_EQ(std::find(datagrams.begin(), datagrams.end(), kSetProductionMode), datagrams.end());
    EXPECT_EQ(std::count(watcher_.states.begin(), watcher_.states.end(), "SetOperationMode"), 0);
}

TEST_F(ManufacturingChassisTest, ADroppedDeviceNameIsAMismatch)
{
    // The production file now asks for a name that the board leaves out of its record. The write
    // itself goes through, so only the comparison after reading back can notice it.
    writeProduction("<deviceName>Input 1</deviceName>");
    chassis_->boardSlots()->board("IB1")->updater().setDropsDeviceName(true);

    EXPECT_EQ(runUid(), Task::Failed);

    EXPECT_EQ(watcher_.statuses.back(),
              std::string("ManufacturingStepUidWriting UID2 to device failed, UID2 mismatch!") +
                  kLongDescription);
    EXPECT_EQ(watcher_.states.back(), "Error");
    // No version record was written.
    EXPECT_EQ(chassis_->boardSlots()->board("IB1")->updater().getFirmwareVersion("fwu.bin"),
              nullptr);
}

TEST_F(ManufacturingChassisTest, ARefusedRecordIsLoggedAndTheReadBackFails)
{
    chassis_->boardSlots()->board("IB1")->updater().setRefusesUid("record area locked");
    RecordingLog log;
    // Built directly and not through a task, so that the step writes to the test's own log. main()
    // runs in the test's thread and has finished when it returns. Only the status signal is
    // connected, so watcher_ sees no states here.
    ManufacturingStepUid step(&log, root_.c_str(), IpV4Address(kIb1), package_.c_str(),
                              boardsFolder_.c_str(), versionFile_.c_str(), productionFile_.c_str(),
                              *sessions_, *bootModes_, *resetPins_);
    step.statusMessage.addDelegate<TaskWatcher, &TaskWatcher::onStatus>(&watcher_);
    ::testing::internal::CaptureStdout();

    EXPECT_EQ(step.main().getLastError(), 1u);

    // The board's reason is the task's, not the program's output.
    EXPECT_EQ(::testing::internal::GetCapturedStdout().find("record area locked"),
              std::string::npos);
    const std::vector<RecordingLog::Entry> entries = log.entries();
    // Exactly one entry is expected: the board's reason must reach the log as an error under the
    // step's tag, and must not be repeated.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const RecordingLog::Entry& entry) {
                                return entry.level == Log::Error &&
                                       entry.tag == "ManufacturingStepUid" &&
                                       entry.text == "record area locked";
                            }),
              1);
    // The seat's record stayed.
    EXPECT_EQ(watcher_.statuses.back(),
              std::string("ManufacturingStepUidWriting UID2 to device failed, UID2 mismatch!") +
                  kLongDescription);
}

TEST_F(ManufacturingChassisTest, AnAddressWithoutProductionEntryTouchesNothing)
{
    writeProduction("");
    // Truncates the file just written and leaves a valid document without any slot.
    std::ofstream(productionFile_) << "<?xml version=\"1.0\"?><production/>";
    // Setting up the fixture may already have driven the pins, so the test compares against a
    // count taken now and not against zero.
    const std::size_t pinLines =
        transactions("i2c-2 20").size() + transactions("ioctl /dev/zarngpio").size();

    // Runs without the manager, which would put the board in reset itself and so add pin lines
    // that are not the step's.
    EXPECT_EQ(runDfu(kIb1, true), Task::Failed);
    EXPECT_EQ(watcher_.statuses,
              (std::vector<std::string>{"ManufacturingStepDfuProduction information not "
                                        "found:(172.16.16.0)"}));
    EXPECT_EQ(transactions("i2c-2 20").size() + transactions("ioctl /dev/zarngpio").size(),
              pinLines)
        << ::testing::PrintToString(transactions(""));

    // The watcher keeps collecting across runs; without clearing, the flash step's message would
    // come first in the next comparison.
    watcher_.statuses.clear();
    EXPECT_EQ(runUid(kIb1, true), Task::Failed);
    EXPECT_EQ(watcher_.statuses,
              (std::vector<std::string>{
                  "ManufacturingStepUidInitializing UID production(172.16.16.0)",
                  "ManufacturingStepUidProduction information not found!(172.16.16.0)"}));
    EXPECT_TRUE(received().empty());
}

TEST_F(ManufacturingChassisTest, TheFlashStepWritesTheProductionSetAndHoldsTheBoard)
{
    EXPECT_EQ(runDfu(), Task::Success);

    EXPECT_EQ(watcher_.states,
              (std::vector<std::string>{"Initialize", "AcquireResources", "SetBootMode",
                                        "CheckBootMode", "UploadFirmware", "Success"}));
    // The addresses are the startAddress values of the board file, so this also shows that each
    // image went to its own place.
    EXPECT_EQ(flashAt(0x08000000, fwuImage_.size()), fwuImage_);
    EXPECT_EQ(flashAt(0x08010000, appImage_.size()), appImage_);
    // This step writes "pn.:" and "sn.:" with dots, unlike the other two steps, and the comparison
    // is exact.
    EXPECT_EQ(watcher_.device, "ZARN-4IB, pn.: 73402208, sn.: A1B2C3");
    EXPECT_EQ(watcher_.statuses.back(),
              std::string("ManufacturingStepDfuDFU Production succeeded:") + kLongDescription);
    // The last thing logged for the board is the reset, so it is not started again after success.
    EXPECT_EQ(transactions("board IB1").back(), "board IB1 held in reset");
    EXPECT_FALSE(chassis_->boardSlots()->board("IB1")->isRunning());
    // Starts as true so that a call which left the value untouched would fail the check below.
    // False means the boot line was released from DFU.
    bool dfu = true;
    EXPECT_FALSE(gpio_->getGpio(ZarnGpio::IoBootRs)->getOutputState(&dfu).hasError());
    EXPECT_FALSE(dfu);
}

TEST_F(ManufacturingChassisTest, AFlashStepAndADeadBoardReviveStartedTogetherBothFinish)
{
    // IB2 is empty after SetUp, so it needs a board before that board can be declared dead.
    ASSERT_EQ(chassis_->boardSlots()->seat("IB2", "IB"), "");
    ASSERT_EQ(chassis_->boardSlots()->setDead("IB2", true), "");
    auto dfu = makeTask(kIb1, "ProductionDfu");
    ASSERT_FALSE(dfu->addStep<ManufacturingStepDfu>(IpV4Address(kIb1), package_.c_str(),
                                                    boardsFolder_.c_str(), versionFile_.c_str(),
                                                    productionFile_.c_str(), flashers_, *bootModes_,
                                                    *resetPins_)
                     .hasError());
    // Made without makeTask, so the watcher records only the flash step and the two sequences do
    // not mix.
    auto revive = std::make_shared<Task>(IpV4Address(kIb2), "ReviveTaskIB2");
    ASSERT_FALSE(revive
                     ->addStep<ReviveFromDeadState>(IpV4Address(kIb2), package_.c_str(),
                                                    boardsFolder_.c_str(), versionFile_.c_str(),
                                                    *sessions_, *bootModes_, *resetPins_, flashers_)
                     .hasError());
    // Both steps share one serial port through flashers_ and one bootModes_, while their boards
    // differ. The test passes only if neither disturbs the other's boot mode or flashing.
    ASSERT_TRUE(manager_->addTask(IpV4Address(kIb2), revive));
    ASSERT_TRUE(manager_->addTask(IpV4Address(kIb1), dfu));
    EXPECT_TRUE(waitUntil(
        [&] {
            return !manager_->isInQueue(IpV4Address(kIb1)) &&
                   !manager_->isInQueue(IpV4Address(kIb2));
        },
        std::chrono::minutes(3)));

    EXPECT_EQ(dfu->getExitStatus(), Task::Success);
    EXPECT_EQ(revive->getExitStatus(), Task::Success);
    EXPECT_EQ(flashAt(0x08010000, appImage_.size(), "IB2"), appImage_);
    EXPECT_EQ(flashAt(0x08010000, appImage_.size(), "IB1"), appImage_);
}

TEST_F(ManufacturingChassisTest, TheSerialUpdaterUpdateWritesNothingWhenTheVersionsAreEqual)
{
    ASSERT_NO_FATAL_FAILURE(giveBoardPackageVersions(""));

    EXPECT_EQ(runFwu(false), Task::Success);

    // The step stops at the comparison: it never enters a DFU state.
    EXPECT_EQ(watcher_.states,
              (std::vector<std::string>{"AcquireResources", "SetEthernetBootMode",
                                        "CheckUpdateMode", "Initialize", "GetRemoteFwVersions",
                                        "CheckFirmwareUpdateNeeded", "Success"}));
    // Not even the probing call is made, which would show as one run without a write.
    EXPECT_EQ(transactions("run /usr/bin/stm32flash").size(), 0u);
    EXPECT_TRUE(statusSeen(std::string("Firmware is up to date:fwu.bin") + kLongDescription));
    EXPECT_EQ(watcher_.statuses.back(), std::string("Success, step finished.") + kLongDescription);
    EXPECT_EQ(watcher_.device, "ZARN-4IB, pn: 73402208, sn: A1B2C3");
}

TEST_F(ManufacturingChassisTest, OneStaleFileHasTheWholeSetWrittenAndVersioned)
{
    ASSERT_NO_FATAL_FAILURE(giveBoardPackageVersions("fwu.bin"));

    EXPECT_EQ(runFwu(false), Task::Success);

    EXPECT_TRUE(statusSeen(std::string("Update needed for fwu.bin") + kLongDescription));
    EXPECT_TRUE(statusSeen(std::string("Firmware is up to date:app.bin") + kLongDescription));
    // One stale file is enough for the whole set. After the upload the board returns to Ethernet
    // boot, and a single pass through SetFirmwareVersion and VerifyFirmwareVersion covers both
    // files, unlike the identity step's loop over the files.
    EXPECT_EQ(watcher_.states,
              (std::vector<std::string>{
                  "AcquireResources", "SetEthernetBootMode", "CheckUpdateMode", "Initialize",
                  "GetRemoteFwVersions", "CheckFirmwareUpdateNeeded", "SetDfuBootMode",
                  "CheckDfuBootMode", "UploadFirmware", "SetEthernetBootMode", "CheckUpdateMode",
                  "SetFirmwareVersion", "VerifyFirmwareVersion", "Success"}));
    // The first call has no -w and only probes the bootloader. Then comes one write per file, in
    // the file set's order, each verified with -v and limited by -S to its start address and
    // length, such as 0x08000000:0x800 for the 2048 bytes of fwu.bin.
    EXPECT_EQ(transactions("run /usr/bin/stm32flash"),
              (std::vector<std::string>{
                  "run /usr/bin/stm32flash -b 115200 /dev/ttymxc1",
                  "run /usr/bin/stm32flash -b 115200 -v -S 0x08000000:0x800 -w " + package_ +
                      "/images/fwu.bin /dev/ttymxc1",
                  "run /usr/bin/stm32flash -b 115200 -v -S 0x08010000:0x1000 -w " + package_ +
                      "/images/app.bin /dev/ttymxc1",
              }));
    EXPECT_EQ(flashAt(0x08000000, fwuImage_.size()), fwuImage_);
    // Two Ethernet boots around the bootloader.
    const std::vector<std::string> boots = transactions("board IB1 boots");
    EXPECT_EQ(boots, (std::vector<std::string>{"board IB1 boots its updater",
                                               "board IB1 boots its serial bootloader",
                                               "board IB1 boots its updater"}));
    ASSERT_NE(chassis_->boardSlots()->board("IB1")->updater().getFirmwareVersion("fwu.bin"),
              nullptr);
    // The record was set to minor 0 above, so a 1 here can only come from the step.
    EXPECT_EQ(chassis_->boardSlots()
                  ->board("IB1")
                  ->updater()
                  .getFirmwareVersion("fwu.bin")
                  ->minorversion(),
              1u);
}

TEST_F(ManufacturingChassisTest, AForcedUpdateWritesEqualVersionsToo)
{
    ASSERT_NO_FATAL_FAILURE(giveBoardPackageVersions(""));

    EXPECT_EQ(runFwu(true), Task::Success);

    EXPECT_TRUE(statusSeen(std::string("Force update enabled, Ignoring firmware updater version.") +
                           kLongDescription));
    // With force the version comparison is skipped, so its message must be absent even though the
    // versions are equal.
    EXPECT_FALSE(statusSeen(std::string("Firmware is up to date:fwu.bin") + kLongDescription));
    // One probe and one write for each of the two files.
    EXPECT_EQ(transactions("run /usr/bin/stm32flash").size(), 3u);
    EXPECT_EQ(flashAt(0x08010000, appImage_.size()), appImage_);
}

TEST_F(ManufacturingChassisTest, ASilentBootloaderEndsTheUpdaterUpdateBeforeAnyWrite)
{
    // One record has to be stale, otherwise the step would succeed at the comparison and never
    // reach the bootloader.
    ASSERT_NO_FATAL_FAILURE(giveBoardPackageVersions("app.bin"));
    sim::SerialBootloader::Settings settings;
    settings.silent = true;
    chassis_->serialBootloader()->setSettings(settings);

    EXPECT_EQ(runFwu(false), Task::Failed);

    EXPECT_EQ(watcher_.statuses.back(),
              std::string("FirmwareUpdaterUpdateStepFailed to set device to DFU mode:") +
                  kLongDescription);
    // The single run is the probe that got no answer; a write would have added a second.
    EXPECT_EQ(transactions("run /usr/bin/stm32flash").size(), 1u);
    EXPECT_EQ(watcher_.states.back(), "Error");
}

TEST_F(ManufacturingChassisTest, APartNumberWithoutBoardFileIsAskedForItsWholeBudget)
{
    // Removed after SetUp, so the seated board reports a part number for which the package has no
    // file.
    ASSERT_EQ(::unlink((boardsFolder_ + "/73402208.xml").c_str()), 0);

    EXPECT_EQ(runFwu(false), Task::Failed);

    // The message is repeated once per attempt, so a change to the step's number of attempts
    // changes this count.
    EXPECT_EQ(std::count(watcher_.statuses.begin(), watcher_.statuses.end(),
                         "Partnumber XLS not found:(172.16.16.0)"),
              10);
}

TEST_F(ManufacturingChassisTest, RemotePinsCannotBeReadSoTheStepSeesNoBoard)
{
    // The pins talk to the board's own text protocol, which the emulator serves.
    Bx3ResetPinControlManager remotePins;

    // Only the step sees these pins. The manager still holds and releases the real board through
    // resetPins_, and the board does sit in its slot.
    EXPECT_EQ(runFwu(false, &remotePins), Task::Failed);

    EXPECT_EQ(watcher_.states, (std::vector<std::string>{"AcquireResources", "Error"}));
    // The text ends in the bare address because the step gives up before it has identified a
    // board.
    EXPECT_EQ(watcher_.statuses.back(), "Card is not seated, maybe removed(172.16.16.0)");
}

}  // namespace manufacturing
