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
    void SetUp() override
    {
        ASSERT_TRUE(ns.isReady());
        ASSERT_TRUE(ns.addLoopbackAddress("172.16.255.254", 16));
        savedRoot = bxr::SystemRoot::get();
        root = savedRoot + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(sim::Sandbox::layOut(root));
        chassis = std::make_unique<sim::SimChassis>(root);
        chassis->populateStandard();
        platform = std::make_unique<sim::SimPlatform>(*chassis);
        bxr::Platform::select(platform.get());
        chassis->boardSlots()->configure({{"IB1", kIb1, zarnBoards[0].pin, 1}}, ns.getPath());
        ASSERT_EQ(chassis->boardSlots()->seat("IB1", "IB"), "");

        gpio = std::make_unique<ZarnGpio>();
        ASSERT_EQ(gpio->initMax7314(bxr::Platform::get().i2cBus("/dev/i2c-2")), 0);
        resetPins = std::make_unique<ResetPinControlManager>(
            gpio->getMax7314(),
            std::vector<BoardDescriptor>(zarnBoards, zarnBoards + kZarnBoardCount));
        bootModes = std::make_unique<BootModeControlManager>(gpio->getGpio(ZarnGpio::IoBootRs),
                                                             gpio->getGpio(ZarnGpio::IoBootEth));
        packageFolder = bxr::SystemRoot::resolve("/var/ioBoardFirmwares");
        boardsFolder = packageFolder + "/boards";
        versionFile = packageFolder + "/version.xml";
    }

    void TearDown() override
    {
        resetPins.reset();
        gpio.reset();
        chassis.reset();
        bxr::Platform::select(nullptr);
        platform.reset();
        bxr::SystemRoot::set(savedRoot);
    }

    Task::ExitStatus revive()
    {
        auto task = std::make_shared<Task>(IpV4Address(kIb1), "ReviveTaskIB1");
        task->stepStateChanged.addDelegate<TaskWatcher, &TaskWatcher::onState>(&watcher);
        task->statusMessage.addDelegate<TaskWatcher, &TaskWatcher::onStatus>(&watcher);
        EXPECT_FALSE(task->addStep<ReviveFromDeadState>(IpV4Address(kIb1), packageFolder.c_str(),
                                                        boardsFolder.c_str(), versionFile.c_str(),
                                                        sessions, *bootModes, *resetPins, flashers)
                         .hasError());
        EXPECT_EQ(task->start(), 0);
        EXPECT_TRUE(waitUntil([&] { return !task->isRunning(); }, std::chrono::minutes(2)));
        task->stop();
        logText = readFile(task->getWorkDirectory() + "/log");
        return task->getExitStatus();
    }

    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::vector<std::string> transactions(const std::string& prefix) const
    {
        std::ifstream in(root + "/sim/transactions.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    std::string flashAt(uint32_t address, std::size_t size) const
    {
        std::string bytes(size, '\0');
        std::shared_ptr<sim::McuFlash> flash = chassis->boardSlots()->flash("IB1");
        EXPECT_TRUE(flash->read(address, static_cast<uint32_t>(size),
                                reinterpret_cast<uint8_t*>(bytes.data())));
        return bytes;
    }

    TestNetworkNamespace ns;
    std::string savedRoot;
    std::string root;
    std::unique_ptr<sim::SimChassis> chassis;
    std::unique_ptr<sim::SimPlatform> platform;
    std::unique_ptr<ZarnGpio> gpio;
    std::unique_ptr<ResetPinControlManager> resetPins;
    std::unique_ptr<BootModeControlManager> bootModes;
    Fwp2MessageHandlerManager sessions{1000, nullptr};
    DfuFlasherManager flashers{"/dev/ttymxc1"};
    std::string packageFolder;
    std::string boardsFolder;
    std::string versionFile;
    TaskWatcher watcher;
    std::string logText;
};

TEST_F(ReviveTaskChassisTest, ADeadBoardGetsTheProductionImagesAndStartsThem)
{
    ASSERT_EQ(chassis->boardSlots()->setDead("IB1", true), "");

    EXPECT_EQ(revive(), Task::Success);

    EXPECT_EQ(watcher.states, (std::vector<std::string>{
                                  "AcquireResources", "SetDfuBootMode", "CheckDfuBootMode",
                                  "Initialize", "GetNextFile", "UploadFirmware", "GetNextFile",
                                  "UploadFirmware", "GetNextFile", "Success"}));
    EXPECT_EQ(watcher.lastStatus(),
              "Updating firmware updater succeeded.(172.16.16.0, ZARN-IO, pn: "
              "73400000, sn:)");
    EXPECT_EQ(transactions("run /usr/bin/stm32flash"),
              (std::vector<std::string>{
                  "run /usr/bin/stm32flash -b 115200 /dev/ttymxc1",
                  "run /usr/bin/stm32flash -b 115200 -v -S 0x08000000:0xc00 -w " + packageFolder +
                      "/images/firmware_updater.bin /dev/ttymxc1",
                  "run /usr/bin/stm32flash -b 115200 -v -S 0x08010000:0x1800 -w " + packageFolder +
                      "/images/cpu_application.bin /dev/ttymxc1",
              }));
    EXPECT_EQ(flashAt(0x08000000, 3072), readFile(packageFolder + "/images/firmware_updater.bin"));
    EXPECT_EQ(flashAt(0x08010000, 6144), readFile(packageFolder + "/images/cpu_application.bin"));
    // Booted into its bootloader, then restarted with both lines low.
    EXPECT_EQ(transactions("board IB1"),
              (std::vector<std::string>{"board IB1 is dead", "board IB1 held in reset",
                                        "board IB1 boots its serial bootloader",
                                        "board IB1 held in reset", "board IB1 boots"}));
    EXPECT_TRUE(chassis->boardSlots()->board("IB1")->isRunning());
    EXPECT_NE(logText.find("Firmware update started at "), std::string::npos);
}

TEST_F(ReviveTaskChassisTest, ASilentBootloaderFailsTheProbe)
{
    sim::SerialBootloader::Settings settings;
    settings.silent = true;
    chassis->serialBootloader()->setSettings(settings);

    EXPECT_EQ(revive(), Task::Failed);

    EXPECT_EQ(watcher.lastStatus(),
              "ReviveFromDeadStateFailed to set device to DFU mode:(172.16.16.0)");
    EXPECT_EQ(transactions("run /usr/bin/stm32flash").size(), 1u);
    EXPECT_EQ(watcher.states.back(), "Error");
}

TEST_F(ReviveTaskChassisTest, WithoutTheBoardFileNothingIsWritten)
{
    ASSERT_EQ(::unlink((boardsFolder + "/73400000.xml").c_str()), 0);

    EXPECT_EQ(revive(), Task::Failed);

    EXPECT_EQ(watcher.lastStatus(), "Partnumber XLS not found:(172.16.16.0)");
    EXPECT_EQ(transactions("run /usr/bin/stm32flash").size(), 1u);
}

TEST_F(ReviveTaskChassisTest, TheEthernetBootLineStartsOnlyTheUpdater)
{
    sim::BoardEmulator* board = chassis->boardSlots()->board("IB1");
    {
        std::shared_ptr<Gpio> reset = resetPins->acquireResetPin(IpV4Address(kIb1));
        auto control = bootModes->acquireBootModeControl(reset);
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
