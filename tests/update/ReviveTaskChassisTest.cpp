// A dead input board in slot IB1 of the simulated matrix frame, revived by
// the task "ReviveTaskIB1" with ReviveFromDeadState as the daemon's update
// engine would build it: the frame's reset and boot lines through the
// expander and the frame GPIO device, Debian's stm32flash on
// "/dev/ttymxc1", the sandbox's demo package. The board's network is a
// namespace of the test's own.
#include "update/ReviveFromDeadState.h"
#include "update/Task.h"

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
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

const char* const kIb1 = "172.16.16.0";

class ReviveTaskChassisTest : public ::testing::Test
{
protected:
    // The order matters: the sandbox comes before the chassis that lives in it, the platform is
    // selected before the GPIO code asks it for the bus, and the expander is initialised before
    // the reset pins take it.
    void SetUp() override
    {
        ASSERT_TRUE(ns_.isReady());
        ASSERT_TRUE(ns_.addLoopbackAddress("172.16.255.254", 16));
        savedRoot_ = bxr::SystemRoot::get();
        root_ = savedRoot_ + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(sim::Sandbox::layOut(root_));
        chassis_ = std::make_unique<sim::SimChassis>(root_);
        chassis_->populateStandard();
        platform_ = std::make_unique<sim::SimPlatform>(*chassis_);
        bxr::Platform::select(platform_.get());
        // The slot uses the reset pin of the first table entry, the same table the reset pin
        // manager is given, so a reset by the code under test reaches this simulated board.
        chassis_->boardSlots()->configure({{"IB1", kIb1, zarnBoards[0].pin, 1}}, ns_.getPath());
        // These slot calls return an error text; empty means it worked.
        ASSERT_EQ(chassis_->boardSlots()->seat("IB1", "IB"), "");

        gpio_ = std::make_unique<ZarnGpio>();
        ASSERT_EQ(gpio_->initMax7314(bxr::Platform::get().i2cBus("/dev/i2c-2")), 0);
        resetPins_ = std::make_unique<ResetPinControlManager>(
            gpio_->getMax7314(),
            std::vector<BoardDescriptor>(zarnBoards, zarnBoards + kZarnBoardCount));
        bootModes_ = std::make_unique<BootModeControlManager>(gpio_->getGpio(ZarnGpio::IoBootRs),
                                                              gpio_->getGpio(ZarnGpio::IoBootEth));
        // Resolved after the sandbox is laid out, so that the path lies inside it. The three paths
        // are members because the step is handed bare character pointers into them.
        packageFolder_ = bxr::SystemRoot::resolve("/var/ioBoardFirmwares");
        boardsFolder_ = packageFolder_ + "/boards";
        versionFile_ = packageFolder_ + "/version.xml";
    }

    // The users of the expander go first. The platform is deselected before it is destroyed, so
    // the global selection does not keep a pointer to a dead object.
    void TearDown() override
    {
        resetPins_.reset();
        gpio_.reset();
        chassis_.reset();
        bxr::Platform::select(nullptr);
        platform_.reset();
        bxr::SystemRoot::set(savedRoot_);
    }

    // Runs the step inside a real task from start to end and returns its exit status. The watcher
    // and the log text are members, so a test can look at them after the task itself is gone.
    Task::ExitStatus revive()
    {
        auto task = std::make_shared<Task>(IpV4Address(kIb1), "ReviveTaskIB1");
        task->stepStateChanged.addDelegate<TaskWatcher, &TaskWatcher::onState>(&watcher_);
        task->statusMessage.addDelegate<TaskWatcher, &TaskWatcher::onStatus>(&watcher_);
        // The task builds the step from these arguments, which is why the managers are passed on
        // and no step object appears here.
        EXPECT_FALSE(task->addStep<ReviveFromDeadState>(
                             IpV4Address(kIb1), packageFolder_.c_str(), boardsFolder_.c_str(),
                             versionFile_.c_str(), sessions_, *bootModes_, *resetPins_, flashers_)
                         .hasError());
        EXPECT_EQ(task->start(), 0);
        // The task runs beside the test, so its end is polled for. After two minutes the
        // expectation fails and the task is stopped all the same.
        EXPECT_TRUE(waitUntil([&] { return !task->isRunning(); }, std::chrono::minutes(2)));
        task->stop();
        // Read after stop(), while the task still exists to name its work directory.
        logText_ = readFile(task->getWorkDirectory() + "/log");
        return task->getExitStatus();
    }

    // A file that cannot be opened reads as an empty string, without an error of its own.
    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::vector<std::string> transactions(const std::string& prefix) const
    {
        std::ifstream in(root_ + "/sim/transactions.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            // Matches only at the start of a line. A line shorter than the prefix compares unequal
            // and is skipped.
            if (line.compare(0, prefix.size(), prefix) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // The string is sized beforehand and filled in place. A failed read fails the test but does
    // not stop it, and the bytes are then no proof of anything.
    std::string flashAt(uint32_t address, std::size_t size) const
    {
        std::string bytes(size, '\0');
        std::shared_ptr<sim::McuFlash> flash = chassis_->boardSlots()->flash("IB1");
        EXPECT_TRUE(flash->read(address, static_cast<uint32_t>(size),
                                reinterpret_cast<uint8_t*>(bytes.data())));
        return bytes;
    }

    // Declared first and so destroyed last, after the chassis that was given its path.
    TestNetworkNamespace ns_;
    std::string savedRoot_;
    std::string root_;
    std::unique_ptr<sim::SimChassis> chassis_;
    std::unique_ptr<sim::SimPlatform> platform_;
    std::unique_ptr<ZarnGpio> gpio_;
    std::unique_ptr<ResetPinControlManager> resetPins_;
    std::unique_ptr<BootModeControlManager> bootModes_;
    Fwp2MessageHandlerManager sessions_{1000, nullptr};
    DfuFlasherManager flashers_{"/dev/ttymxc1"};
    std::string packageFolder_;
    std::string boardsFolder_;
    std::string versionFile_;
    TaskWatcher watcher_;
    std::string logText_;
};

TEST_F(ReviveTaskChassisTest, ADeadBoardGetsTheProductionImagesAndStartsThem)
{
    ASSERT_EQ(chassis_->boardSlots()->setDead("IB1", true), "");

    EXPECT_EQ(revive(), Task::Success);

    // Each upload is preceded by GetNextFile. The package holds two images, so the third
    // GetNextFile finds none left and leads to Success.
    EXPECT_EQ(watcher_.states, (std::vector<std::string>{
                                   "AcquireResources", "SetDfuBootMode", "CheckDfuBootMode",
                                   "Initialize", "GetNextFile", "UploadFirmware", "GetNextFile",
                                   "UploadFirmware", "GetNextFile", "Success"}));
    EXPECT_EQ(watcher_.lastStatus(),
              "Updating firmware updater succeeded.(172.16.16.0, ZARN-IO, pn: "
              "73400000, sn:)");
    // The first call has no write option: it is the probe. The others give start address and
    // length in hex, 0xc00 being 3072 and 0x1800 being 6144, the sizes read back from flash below.
    EXPECT_EQ(transactions("run /usr/bin/stm32flash"),
              (std::vector<std::string>{
                  "run /usr/bin/stm32flash -b 115200 /dev/ttymxc1",
                  "run /usr/bin/stm32flash -b 115200 -v -S 0x08000000:0xc00 -w " + packageFolder_ +
                      "/images/firmware_updater.bin /dev/ttymxc1",
                  "run /usr/bin/stm32flash -b 115200 -v -S 0x08010000:0x1800 -w " + packageFolder_ +
                      "/images/cpu_application.bin /dev/ttymxc1",
              }));
    EXPECT_EQ(flashAt(0x08000000, 3072), readFile(packageFolder_ + "/images/firmware_updater.bin"));
    EXPECT_EQ(flashAt(0x08010000, 6144), readFile(packageFolder_ + "/images/cpu_application.bin"));
    // Booted into its bootloader, then restarted with both lines low.
    EXPECT_EQ(transactions("board IB1"),
              (std::vector<std::string>{"board IB1 is dead", "board IB1 held in reset",
                                        "board IB1 boots its serial bootloader",
                                        "board IB1 held in reset", "board IB1 boots"}));
    // The board was dead at the start, so running now shows that the restart found the images just
    // written.
    EXPECT_TRUE(chassis_->boardSlots()->board("IB1")->isRunning());
    EXPECT_NE(logText_.find("Firmware update started at "), std::string::npos);
}

TEST_F(ReviveTaskChassisTest, ASilentBootloaderFailsTheProbe)
{
    // The settings must be in place before the task starts, since the probe is the first to talk
    // to the bootloader.
    sim::SerialBootloader::Settings settings;
    settings.silent = true;
    chassis_->serialBootloader()->setSettings(settings);

    EXPECT_EQ(revive(), Task::Failed);

    EXPECT_EQ(watcher_.lastStatus(),
              "ReviveFromDeadStateFailed to set device to DFU mode:(172.16.16.0)");
    // The single call is the probe itself; its failure ends the task before any image is tried.
    EXPECT_EQ(transactions("run /usr/bin/stm32flash").size(), 1u);
    EXPECT_EQ(watcher_.states.back(), "Error");
}

TEST_F(ReviveTaskChassisTest, WithoutTheBoardFileNothingIsWritten)
{
    // Asserted so that the test cannot go on with the file still there, or with a path that never
    // named one.
    ASSERT_EQ(::unlink((boardsFolder_ + "/73400000.xml").c_str()), 0);

    EXPECT_EQ(revive(), Task::Failed);

    EXPECT_EQ(watcher_.lastStatus(), "Partnumber XLS not found:(172.16.16.0)");
    // The probe runs before the board file is looked up, so one call is expected and not zero.
    EXPECT_EQ(transactions("run /usr/bin/stm32flash").size(), 1u);
}

// The first image would be flashed and the second left out: nothing is.
TEST_F(ReviveTaskChassisTest, APackageThatCannotBeWrittenWholeFlashesNothing)
{
    // Truncating leaves the file in place with no content, so the check that trips is the one for
    // an empty image and not one for a missing file.
    std::ofstream(packageFolder_ + "/images/cpu_application.bin", std::ios::trunc).close();

    EXPECT_EQ(revive(), Task::Failed);

    EXPECT_EQ(watcher_.lastStatus(), "Firmware package cannot be read: " + boardsFolder_ +
                                         "/73400000.xml: image images/cpu_application.bin is "
                                         "empty(172.16.16.0)");
    // The probe only.
    EXPECT_EQ(transactions("run /usr/bin/stm32flash").size(), 1u);
    EXPECT_EQ(watcher_.states.back(), "Error");
}

// Works the boot lines directly, without a task or a package. With the Ethernet line set the board
// answers in update mode while its application stays off; startApplication() resets it again and
// brings the application up.
TEST_F(ReviveTaskChassisTest, TheEthernetBootLineStartsOnlyTheUpdater)
{
    sim::BoardEmulator* board = chassis_->boardSlots()->board("IB1");
    {
        // The pin is acquired first because the boot mode control works through it. The block ends
        // the life of both before the final state is checked.
        std::shared_ptr<Gpio> reset = resetPins_->acquireResetPin(IpV4Address(kIb1));
        auto control = bootModes_->acquireBootModeControl(reset);
        control->setEthernetBootMode();
        EXPECT_FALSE(board->isRunning());
        EXPECT_EQ(board->updater().getMode(), Brennix::Fwp2Protocol::UPDATE_MODE);
        control->startApplication();
    }
    EXPECT_TRUE(board->isRunning());
    EXPECT_EQ(board->updater().getMode(), Brennix::Fwp2Protocol::APPLICATION_MODE);
    EXPECT_EQ(transactions("board IB1"),
              (std::vector<std::string>{"board IB1 held in reset", "board IB1 boots its updater",
                                        "board IB1 held in reset", "board IB1 boots"}));
}

}  // namespace
