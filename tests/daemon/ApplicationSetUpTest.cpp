/*
 * Runs the matrix application's setup() on the simulated chassis and checks how far the boot got,
 * in which order the hardware was touched and what the object tree shows afterwards. Stored
 * settings, faults and the kernel command line have to be in place before create() and setup(),
 * because the boot reads them on its way. setup() returns 0 for a complete boot and -1 for one
 * that ended early; the failure tests then look for the logged reason and for nodes that must or
 * must not exist. Timers run only in the LED test, which calls start().
 */
#include "daemon/Application.h"

#include "ApplicationFixture.h"
#include "app/SettingsDatabase.h"
#include "boards/BoardManager.h"
#include "health/ZarnHealthStatus.h"
#include "protocol/SerialControlPortHandler.h"
#include "protocol/SerialProtocolClient.h"
#include "sim/Max7314Chip.h"
#include "support/FrameTransactions.h"
#include "support/UnreadableEdidTable.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The matrix application's set-up on the simulated chassis.
class ApplicationSetUpTest : public ApplicationFixture<Application>
{
};

TEST_F(ApplicationSetUpTest, ResetsTheFrameStartsTheExpanderAndThenPowersTheBoards)
{
    create();
    ASSERT_EQ(application_->setup(), 0);

    // The order is the point: the reset pulse comes before the expander is started, and board
    // power comes last. Only the first lines are compared, so whatever the set-up writes to the
    // same devices later does not matter here.
    const Lines expected =
        frame::join({frame::pinWrites(frame::kConstruction), frame::pinWrites(frame::kResetPulse),
                     frame::expanderStart(), frame::pinWrites(frame::kBoardPower)});
    EXPECT_EQ(frame::prefix(frameLines(), expected.size()), expected);
    EXPECT_TRUE(logged("1;Init;0x00000000;Initializing Max7314"));
}

TEST_F(ApplicationSetUpTest, SkipResetLeavesTheResetLinesAlone)
{
    create({"--skipreset"});
    ASSERT_EQ(application_->setup(), 0);

    // The same sequence without kResetPulse. A pulse that still went out would push the expander's
    // lines back and fail the comparison.
    const Lines expected =
        frame::join({frame::pinWrites(frame::kConstruction), frame::expanderStart(),
                     frame::pinWrites(frame::kBoardPower)});
    EXPECT_EQ(frame::prefix(frameLines(), expected.size()), expected);
}

TEST_F(ApplicationSetUpTest, EverySlotOfTheFrameHasItsBoardNodeAndReleasesItsBoard)
{
    create({"--skipreset"});
    ASSERT_EQ(application_->setup(), 0);

    auto expander =
        chassis_->chassis.findChip<sim::Max7314Chip>("i2c-2", sim::Max7314Chip::kAddress7);
    ASSERT_NE(expander, nullptr);
    const Lines system = children("/SYS");
    const Lines health = children("/HEALTH");
    // The first and last board of each group stand for the rest; 6 + 6 + 4 boards match the 16
    // expander pins checked below.
    for (const char* board : {"IB1", "IB6", "OB1", "OB6", "LS1", "LS4"}) {
        EXPECT_EQ(std::count(system.begin(), system.end(), board), 1) << board;
        EXPECT_EQ(std::count(health.begin(), health.end(), board), 1) << board;
        EXPECT_EQ(get((std::string("/SYS/") + board).c_str(), "Status"), "Unknown") << board;
    }
    // The DEBUG node of every board drives its line high: no board is held.
    for (unsigned pin = 0; pin < 16; ++pin) {
        EXPECT_TRUE(expander->isOutput(pin)) << pin;
        EXPECT_TRUE(expander->level(pin)) << pin;
    }
    EXPECT_EQ(get("/SYS/IB1", "IpAddress"), "172.16.16.0");
}

TEST_F(ApplicationSetUpTest, HardwareThatIsMissingIsABootFailure)
{
    struct Case
    {
        // Either a device path, for a device that is missing, or bus:address, for a chip that does
        // not acknowledge.
        const char* target;
        sim::FaultKind kind;
        const char* message;
    };
    const Case cases[] = {
        {"/dev/i2c-2", sim::FaultKind::missing, "BOOT: Cannot open I2C device"},
        {"/dev/spidev3.0", sim::FaultKind::missing, "BOOT: Cannot open SPI device /dev/spidev3.0"},
        {"/dev/spidev3.1", sim::FaultKind::missing, "BOOT: Cannot open SPI device /dev/spidev3.1"},
        {"/dev/spidev3.2", sim::FaultKind::missing,
         "BOOT: Cannot open SPI glitch device /dev/spidev3.2"},
        {"i2c-2:20", sim::FaultKind::nack, "BOOT: Cannot init GPIO expander"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // make_unique would build the new chassis before the assignment destroyed the old one,
        // whose destructor would then unselect the platform just selected. Hence the explicit
        // reset first.
        chassis_.reset();
        chassis_ = std::make_unique<SimulatedChassis>();
        std::remove(databasePath().c_str());
        // Set before create(), so that the application meets the fault whenever it first reaches
        // for the device.
        chassis_->chassis.faults().set(c.target, c.kind);
        create({"--skipreset"});

        EXPECT_EQ(application_->setup(), -1);

        EXPECT_TRUE(logged(std::string("4;HW;0x00000000;") + c.message));
        // The boards never get their power, and nothing after the hardware ran.
        EXPECT_EQ(transactions({"ioctl /dev/zarngpio 0000029D = 1"}), Lines{});
        EXPECT_EQ(NodeStructure::getInstance()->getNode(NodePath("/SYS/CECU")), nullptr);
        // The application must be gone before the next pass replaces the chassis under it.
        // Removing the log keeps this case's lines out of the next case's check for board power.
        application_.reset();
        std::remove((chassis_->chassis.getRoot() + "/sim/transactions.log").c_str());
    }
}

TEST_F(ApplicationSetUpTest, AnEdidStoreThatCannotBeLoadedEndsTheBootAfterTheBoardManager)
{
    ASSERT_TRUE(makeEdidTableUnreadable(databasePath()));
    create({"--skipreset"});

    EXPECT_EQ(application_->setup(), -1);

    EXPECT_TRUE(logged("4;SW;0x00000000;BOOT: Failed to init EdidManagement"));
    // These two nodes pin down where the boot ended: the boards are already in the tree, the
    // Ethernet settings, which come later, are not.
    EXPECT_NE(NodeStructure::getInstance()->getNode(NodePath("/SYS/IB1")), nullptr);
    EXPECT_EQ(NodeStructure::getInstance()->getNode(NodePath("/MANAGEMENT/ETHERNET")), nullptr);
    // What the set-up reached goes once, and nothing it did not reach.
    application_.reset();
    EXPECT_EQ(ZarnHealthStatus::getInstance(), nullptr);
}

TEST_F(ApplicationSetUpTest, TheSetUpThreadIsNamedAfterTheSwitchFabric)
{
    // setup() renames the thread that calls it, here the test's own. The old name is kept and put
    // back at the end, or later tests in this process would run under the daemon's name. 16 bytes
    // is the Linux limit for a thread name, terminating null included.
    char before[16] = {};
    pthread_getname_np(pthread_self(), before, sizeof(before));
    create({"--skipreset"});
    ASSERT_EQ(application_->setup(), 0);

    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    EXPECT_STREQ(name, "zarn-core-main");
    pthread_setname_np(pthread_self(), before);
}

TEST_F(ApplicationSetUpTest, DebugNodeDrivesTheBoardLinesAndStaysOutOfTheListing)
{
    create({"--skipreset"});
    ASSERT_EQ(application_->setup(), 0);

    EXPECT_EQ(get("/SYS/DEBUG", "PowerEnable"), "true");
    EXPECT_EQ(get("/SYS/DEBUG", "BootRs"), "false");
    // "1" is accepted as well as "true", and the property reads back in its normal form, "true".
    EXPECT_EQ(set("/SYS/DEBUG", "BootRs", "1"), BX3_OK);
    EXPECT_EQ(get("/SYS/DEBUG", "BootRs"), "true");
    // back() picks the latest pin write, so the lines that the set-up logged earlier do not get in
    // the way.
    EXPECT_EQ(transactions({"ioctl /dev/zarngpio"}).back(), "ioctl /dev/zarngpio 0000029B = 1");
    EXPECT_EQ(set("/SYS/DEBUG", "BootEth", "true"), BX3_OK);
    EXPECT_EQ(transactions({"ioctl /dev/zarngpio"}).back(), "ioctl /dev/zarngpio 0000029C = 1");

    // DEBUG was reached by its path above but must not be listed; CECU shows that the listing
    // itself works.
    const Lines system = children("/SYS");
    EXPECT_EQ(std::count(system.begin(), system.end(), "DEBUG"), 0);
    EXPECT_EQ(std::count(system.begin(), system.end(), "CECU"), 1);
}

// The poller's drawers fill the power combiner's nodes at their polls.
TEST_F(ApplicationSetUpTest, ThePowerCombinerShowsThePollersDrawers)
{
    create({"--skipreset"});
    ASSERT_EQ(application_->setup(), 0);
    ZarnHealthStatus* health = ZarnHealthStatus::getInstance();
    ASSERT_NE(health, nullptr);
    EXPECT_FALSE(health->isPsu2Enabled());

    const Lines system = children("/SYS");
    EXPECT_EQ(std::count(system.begin(), system.end(), "POWERCOMBINER"), 1);
    EXPECT_EQ(children("/SYS/POWERCOMBINER"),
              (Lines{"FANCONTROL", "POWERDRAWER1", "POWERDRAWER2"}));
    EXPECT_EQ(children("/SYS/POWERCOMBINER/POWERDRAWER1"), (Lines{"HEALTH", "UID"}));
    EXPECT_EQ(get("/SYS/POWERCOMBINER/POWERDRAWER1", "Seated"), "false");
    // Polled by hand, as start() is not called here. Seated turns from false to true for drawer 1
    // only; drawer 2 has had no poll and still reads false.
    health->getPowerDrawer1().tick();
    EXPECT_EQ(get("/SYS/POWERCOMBINER/POWERDRAWER1", "Seated"), "true");
    EXPECT_EQ(get("/SYS/POWERCOMBINER/POWERDRAWER1", "ProductName"), "ZARN-PDX-B");
    EXPECT_EQ(get("/SYS/POWERCOMBINER/POWERDRAWER2", "Seated"), "false");

    // The poller goes with the application, its drawers' views first.
    application_.reset();
    EXPECT_EQ(ZarnHealthStatus::getInstance(), nullptr);
}

TEST_F(ApplicationSetUpTest, BeeperSoundsOnceAtStartUnlessSwitchedOff)
{
    create({"--skipreset"});
    ASSERT_EQ(application_->setup(), 0);

    // One beep makes four lines, bell on and bell off with a sync after each, so a second beep
    // would show up as eight.
    EXPECT_EQ(transactions({"input /dev/input/event0"}),
              (Lines{"input /dev/input/event0 snd bell 1", "input /dev/input/event0 syn",
                     "input /dev/input/event0 snd bell 0", "input /dev/input/event0 syn"}));
}

TEST_F(ApplicationSetUpTest, AControlNetworkThatCannotBeEnteredEndsTheBoot)
{
    create({"--skipreset", "--ctrlns", "/nonexistent/netns"});
    EXPECT_EQ(application_->setup(), -1);
    EXPECT_TRUE(logged("BOOT: Cannot enter the control network namespace /nonexistent/netns"));
}

TEST_F(ApplicationSetUpTest, TheStoredBoardSwitchesReachTheBoardManager)
{
    {
        // The block ends this database object before the application is created and opens the
        // settings itself.
        SettingsDatabase database;
        database.store("/SYS/DEBUG", "DoNotReviveBoards", "true");
        database.store("/SYS/DEBUG", "AutoUpdateBoards", "true");
    }
    create({"--skipreset"});
    ASSERT_EQ(application_->setup(), 0);

    EXPECT_TRUE(BoardManager::getInstance()->getDoNotReviveBoards());
    EXPECT_TRUE(BoardManager::getInstance()->getAutoUpdateBoards());
    // A write to the live property has to reach the board manager at once, not just the stored
    // value at the next start.
    EXPECT_EQ(set("/SYS/DEBUG", "DoNotReviveBoards", "false"), BX3_OK);
    EXPECT_FALSE(BoardManager::getInstance()->getDoNotReviveBoards());
}

TEST_F(ApplicationSetUpTest, StoredBuzzerOnStartupFalseKeepsTheStartSilent)
{
    {
        SettingsDatabase database;
        database.store("/MANAGEMENT", "BuzzerOnStartup", "false");
    }
    create({"--skipreset"});
    ASSERT_EQ(application_->setup(), 0);

    EXPECT_EQ(transactions({"input /dev/input/event0"}), Lines{});
    char out[16] = {};
    // The stored setting silences only the start: a beep asked for through the node still sounds,
    // with the four lines of a single beep.
    EXPECT_EQ(NodeStructure::getInstance()->callMethod(NodePath("/SYS/CECU/BUZZER"), "beep", "",
                                                       out, sizeof(out)),
              BX3_OK);
    EXPECT_EQ(transactions({"input /dev/input/event0"}).size(), 4u);
}

TEST_F(ApplicationSetUpTest, CecuNodeGetsTheLcdWithItsBrightnessApplied)
{
    create({"--skipreset"});
    ASSERT_EQ(application_->setup(), 0);

    EXPECT_EQ(children("/SYS/CECU"), (Lines{"HEALTH", "LCD", "BUZZER"}));
    EXPECT_EQ(get("/SYS/CECU/LCD", "Brightness"), "10");
    const Lines backlight = transactions({"sysfs /sys/class/backlight"});
    // Without this check an empty list would let the loop below pass without comparing anything.
    ASSERT_FALSE(backlight.empty());
    for (const std::string& line : backlight) {
        // The node's Brightness of 10 becomes 100 in sysfs. Every logged write must carry that
        // level, so a passing flash at another one would fail.
        EXPECT_EQ(line, "sysfs /sys/class/backlight/backlight/brightness 100");
    }
    std::ifstream file(bxr::SystemRoot::resolve("/sys/class/backlight/backlight/brightness"));
    std::string level;
    file >> level;
    EXPECT_EQ(level, "100");
}

TEST_F(ApplicationSetUpTest, LiveLedIsSetUpAndBlinksOnceTheTimersRun)
{
    create({"--skipreset"});
    ASSERT_EQ(application_->setup(), 0);
    // The whole list is compared, so setup() may send these five writes in this order and nothing
    // else to the chip; the write that lights the LED must wait for start().
    EXPECT_EQ(transactions({"i2c-1 41"}),
              (Lines{"i2c-1 41 W 04 0B", "i2c-1 41 W 17 90", "i2c-1 41 W 13 90", "i2c-1 41 W 10 80",
                     "i2c-1 41 W 10 10"}));

    application_->start();
    Lines lit;
    EXPECT_TRUE(waitUntil([&] {
        // lit keeps the lines of the first poll that found one, so blinks logged before stop()
        // takes effect do not disturb the comparison below.
        lit = transactions({"i2c-1 41 W 11 80"});
        return !lit.empty();
    }));
    application_->stop();
    EXPECT_EQ(lit, Lines{"i2c-1 41 W 11 80"});
}

class ApplicationSerialPortTest : public ApplicationSetUpTest
{
protected:
    // Runs after the base fixture has prepared root_ and before a test body calls create(), so the
    // boot finds this command line.
    ApplicationSerialPortTest()
    {
        // The kernel console is elsewhere: the port is the protocol's.
        std::ofstream(root_.prepare("/proc/cmdline")) << "root=/dev/mmcblk0p2 console rootwait\n";
    }
    // Needs the handler to exist, so the tests call it after setup() has returned 0. The client
    // itself may be null, which they check before using it.
    SerialProtocolClient* client()
    {
        return SerialControlPortHandler::getInstance()->getSerialClient();
    }
};

TEST_F(ApplicationSerialPortTest, SerialSettingsNodeAppearsUnderManagementAndServesThePort)
{
    create({"--skipreset"});
    ASSERT_EQ(application_->setup(), 0);

    EXPECT_EQ(get("/MANAGEMENT/SERIAL", "Baudrate"), "115200");
    EXPECT_EQ(get("/MANAGEMENT/SERIAL", "Enabled"), "true");
    ASSERT_NE(client(), nullptr);
    EXPECT_TRUE(client()->isEnabled());
    EXPECT_EQ(set("/MANAGEMENT/SERIAL", "Baudrate", "9600"), BX3_OK);
    // The prefix includes the rate, which leaves out the port's opening at 115200; exactly one
    // reopening at 9600 must remain.
    EXPECT_EQ(transactions({"serial /dev/ttymxc0 9600"}), Lines{"serial /dev/ttymxc0 9600 8N1"});
}

TEST_F(ApplicationSerialPortTest, StoredSwitchOffIsHonouredAtStart)
{
    {
        SettingsDatabase database;
        database.store("/MANAGEMENT/SERIAL", "Enabled", "false");
    }
    create({"--skipreset"});
    ASSERT_EQ(application_->setup(), 0);

    EXPECT_EQ(get("/MANAGEMENT/SERIAL", "Enabled"), "false");
    // Switched off does not mean absent: the client is still built, so that the port can be
    // enabled later through the node.
    ASSERT_NE(client(), nullptr);
    EXPECT_FALSE(client()->isEnabled());
}

}  // namespace
