#include "daemon/SablefinApplication.h"

#include "ApplicationFixture.h"
#include "app/SettingsDatabase.h"
#include "app/ZarnSystemdAccess.h"
#include "health/ZarnHealthStatus.h"
#include "routing/CrosspointInitializer.h"
#include "routing/LayerType.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/SablefinCrosspoint.h"
#include "runtime/StandInProgram.h"
#include "sim/Max7314Chip.h"
#include "support/FrameTransactions.h"
#include "support/WaitUntil.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The four-slot daemon's set-up and start on the simulated chassis. Its
// board lines are pins of the frame's expander: power on pin 8 (low: on),
// the Ethernet boot line on 9, the serial boot line on 10.
class SablefinApplicationTest
    : public ApplicationFixture<SablefinApplication, sim::SimChassis::Frame::fourSlot>
{
protected:
    // Finds the chip anew on each call, since freshChassis() puts another chassis, and so another
    // chip, in its place.
    sim::Max7314Chip& expander()
    {
        auto chip =
            chassis_->chassis.findChip<sim::Max7314Chip>("i2c-2", sim::Max7314Chip::kAddress7);
        EXPECT_NE(chip, nullptr);
        return *chip;
    }
    // The frame lines until the expander was started: what comes after are
    // the expander's pin writes.
    Lines frameLinesUpToTheExpander()
    {
        const Lines lines = frameLines();
        const Lines start = frame::expanderStart();
        // Searches for the whole start sequence, not its first line, and keeps everything up to
        // and including it. If the sequence is absent all lines are returned, so the failing
        // comparison prints the full log.
        auto end = std::search(lines.begin(), lines.end(), start.begin(), start.end());
        return end == lines.end() ? lines
                                  : Lines(lines.begin(), end + static_cast<long>(start.size()));
    }
    std::string systemctlRuns() const { return readSandboxFile("/systemctl.log"); }
    // Returns the call's result code and drops its text; the tests read the effect back through
    // properties.
    Bx3ErrorCodes_t callWith(const char* path, const char* method, const char* arguments)
    {
        char result[64] = "";
        return NodeStructure::getInstance()->callMethod(NodePath(path), method, arguments, result,
                                                        sizeof(result));
    }
    // The log's lines from `from` on that reached an SPI node or the SMI bus.
    Lines busLines(size_t from) const
    {
        // `from` is a log length taken earlier, so the scan sees only what was added since; 0
        // takes the whole log. Lines are chosen by how they begin, and the blank in "smi " and
        // "switch " keeps longer words with the same start out.
        const Lines all = chassis_->logLines();
        Lines lines;
        for (size_t i = from; i < all.size(); ++i) {
            if (all[i].compare(0, 6, "spidev") == 0 || all[i].compare(0, 4, "smi ") == 0 ||
                all[i].compare(0, 7, "switch ") == 0) {
                lines.push_back(all[i]);
            }
        }
        return lines;
    }
};

TEST_F(SablefinApplicationTest, SetUpResetsTheFrameAndLeavesTheBoardsWithoutPower)
{
    // Only --skipreset changes the frame's lines, by leaving out the reset pulse between
    // construction and the expander's start. The other options must leave the sequence as it is
    // without arguments.
    const struct
    {
        std::vector<std::string> arguments;
        bool pulsed;
    } cases[] = {
        {{}, true},
        {{"--skipreset"}, false},
        // Board emulation and the control VLAN mean nothing on this frame.
        {{"--boardemu", "--enctrl"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        freshChassis();
        create(c.arguments);
        ASSERT_EQ(application_->setup(), 0);

        EXPECT_EQ(frameLinesUpToTheExpander(),
                  frame::join({frame::pinWrites(frame::kConstruction),
                               c.pulsed ? frame::pinWrites(frame::kResetPulse) : Lines{},
                               frame::expanderStart()}));
        // Nothing drives the frame's own power line; the expander's is high.
        EXPECT_EQ(transactions({"ioctl /dev/zarngpio 0000029D = 1"}), Lines{});
        for (unsigned pin : {8u, 9u, 10u}) {
            EXPECT_TRUE(expander().isOutput(pin)) << pin;
        }
        // The power line is inverted: high keeps the boards off, and PowerEnable accordingly reads
        // "false" below. The two boot lines are not inverted and rest low.
        EXPECT_TRUE(expander().level(SablefinApplication::kPowerEnablePin));
        EXPECT_FALSE(expander().level(SablefinApplication::kBootEthPin));
        EXPECT_FALSE(expander().level(SablefinApplication::kBootRsPin));
        EXPECT_EQ(get("/SYS/DEBUG", "PowerEnable"), "false");
    }
}

TEST_F(SablefinApplicationTest, StartPowersTheBoardsAndDebugSwitchesThePowerInverted)
{
    // The reset pulse plays no part in what is checked from here on, so it is skipped.
    create({"--skipreset"});
    ASSERT_EQ(application_->setup(), 0);
    application_->start();
    EXPECT_TRUE(logged("1;HW;0x00000000;Enabling power for boards"));
    // start() is the step that pulls the line low and so powers the boards; after setup() alone it
    // is still high.
    EXPECT_FALSE(expander().level(SablefinApplication::kPowerEnablePin));
    EXPECT_EQ(get("/SYS/DEBUG", "PowerEnable"), "true");

    // Writing "false" must raise the pin and "true" must lower it. BootRs and BootEth below follow
    // their value directly, and "1" is taken as true.
    EXPECT_EQ(set("/SYS/DEBUG", "PowerEnable", "false"), BX3_OK);
    EXPECT_TRUE(expander().level(SablefinApplication::kPowerEnablePin));
    EXPECT_EQ(set("/SYS/DEBUG", "PowerEnable", "true"), BX3_OK);
    EXPECT_FALSE(expander().level(SablefinApplication::kPowerEnablePin));
    EXPECT_EQ(set("/SYS/DEBUG", "BootRs", "true"), BX3_OK);
    EXPECT_TRUE(expander().level(SablefinApplication::kBootRsPin));
    EXPECT_EQ(set("/SYS/DEBUG", "BootEth", "1"), BX3_OK);
    EXPECT_TRUE(expander().level(SablefinApplication::kBootEthPin));
    application_->stop();
}

TEST_F(SablefinApplicationTest, OnlyTheBusAndTheExpanderAreBootFailures)
{
    struct Case
    {
        const char* target;
        sim::FaultKind kind;
        const char* message;  // null: not a failure
    };
    // The two faults on the way to the expander must make setup() return -1. The missing SPI node
    // must not: with a null message the case expects 0 and looks for no log line.
    const Case cases[] = {
        {"/dev/i2c-2", sim::FaultKind::missing, "4;HW;0x00000000;BOOT: Cannot open I2C device"},
        {"i2c-2:20", sim::FaultKind::nack, "4;HW;0x00000000;BOOT: Cannot init GPIO expander"},
        // The frame has no crosspoint chips to reach over SPI.
        {"/dev/spidev3.0", sim::FaultKind::missing, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        freshChassis();
        // Removes the settings database, so that no case starts from what the one before it
        // stored.
        std::remove(databasePath().c_str());
        chassis_->chassis.faults().set(c.target, c.kind);
        create({"--skipreset"});

        EXPECT_EQ(application_->setup(), c.message != nullptr ? -1 : 0);
        if (c.message != nullptr) {
            EXPECT_TRUE(logged(c.message));
            // A failed set-up must end before the tree is built, so the controller module's node
            // is not there.
            EXPECT_EQ(NodeStructure::getInstance()->getNode(NodePath("/SYS/CECU")), nullptr);
        }
    }
}

TEST_F(SablefinApplicationTest, BothLayersSwitchOverHardwareThatProgramsNothing)
{
    create({"--skipreset"});
    ASSERT_EQ(application_->setup(), 0);
    const PhysicalCrosspointManager* layers = PhysicalCrosspointManager::getInstance();
    EXPECT_EQ(layers->getInputPortCount(LAYER_VIDEO), 4);
    EXPECT_EQ(layers->getOutputPortCount(LAYER_VIDEO), 4);
    EXPECT_EQ(layers->getInputPortCount(LAYER_AUDIO), 36);
    EXPECT_EQ(layers->getOutputPortCount(LAYER_AUDIO), 36);
    // No chips: the four-slot crosspoint is the build's, with no signal on
    // any input.
    CrosspointInitializer* crosspoints = CrosspointInitializer::getInstance();
    // The two getters differ here: getCrosspoint() gives null, as there are no chips, while
    // getValidCrosspoint() still gives an object to switch on. The cast must succeed before
    // `video` is used, hence the ASSERT.
    EXPECT_EQ(crosspoints->getCrosspoint(), nullptr);
    auto* video = dynamic_cast<SablefinCrosspoint*>(crosspoints->getValidCrosspoint());
    ASSERT_NE(video, nullptr);
    // The array has one byte for each of the four video inputs, so the check reads exactly four.
    const unsigned char* signals = video->getInputSignalStatus();
    EXPECT_TRUE(std::all_of(signals, signals + 4, [](unsigned char s) { return s == 0; }));
    // VIDEO starts on the diagonal.
    EXPECT_EQ(get("/MEDIA/XP/VIDEO", "DestinationConnectionStatus"), "I1;I2;I3;I4;");

    // The set-up's own accesses show where the switches' would.
    EXPECT_NE(busLines(0), Lines{});
    // Marks the end of the log after the set-up; from here on only the two switch calls can add
    // lines.
    const size_t mark = chassis_->logLines().size();
    // Puts input 1 on output 2. The status lists the inputs in output order, so "I1;I2;I3;I4;"
    // becomes "I1;I1;I3;I4;". The audio call uses output 36, the last of that layer, to reach the
    // edge of its range.
    EXPECT_EQ(callWith("/MEDIA/XP/VIDEO", "switch", "I1:O2"), BX3_OK);
    EXPECT_EQ(callWith("/MEDIA/XP/AUDIO", "switch", "I5:O36"), BX3_OK);
    EXPECT_EQ(get("/MEDIA/XP/VIDEO", "DestinationConnectionStatus"), "I1;I1;I3;I4;");
    EXPECT_EQ(busLines(mark), Lines{});
}

TEST_F(SablefinApplicationTest, TheSwitchesAreProgrammedOnceAndTheirPortsListed)
{
    const Lines ports = {"CECU", "UP1", "UP2", "TRUNK1", "OB1", "IB1", "OB2", "IB2", "TRUNK2"};
    // The port list must be the same with and without the SMI device, so the tree does not depend
    // on the switches being reachable.
    for (bool smiMissing : {false, true}) {
        SCOPED_TRACE(smiMissing ? "no SMI device" : "both switches");
        freshChassis();
        if (smiMissing) {
            chassis_->chassis.faults().set("/dev/smi", sim::FaultKind::missing);
        }
        create({"--skipreset"});
        ASSERT_EQ(application_->setup(), 0);
        EXPECT_EQ(children("/MANAGEMENT/ETHERNET"), ports);
        EXPECT_EQ(get("/MANAGEMENT/ETHERNET/UP2", "Link"), "false");
        const auto vlans = chassis_->chassis.findSwitch(0x02)->vtu();
        // The VLAN table is read from the simulated switch itself: entry 100 is there only if the
        // programming got through. The second switch's table stays empty in both cases.
        EXPECT_EQ(vlans.count(100), smiMissing ? 0u : 1u);
        EXPECT_TRUE(chassis_->chassis.findSwitch(0x04)->vtu().empty());
        // Nothing reaches the crosspoint nodes of the matrix frame.
        EXPECT_EQ(transactions({"spidev"}), Lines{});
    }
}

TEST_F(SablefinApplicationTest, TheBeeperIsOpenedOnlyForTheStartUpBeep)
{
    create({"--skipreset"});
    ASSERT_EQ(application_->setup(), 0);
    // A beep is two sound events, 1 for on and 0 for off, each followed by its own syn. The exact
    // list also rules out a second beep.
    EXPECT_EQ(transactions({"input /dev/input/event0"}),
              (Lines{"input /dev/input/event0 snd bell 1", "input /dev/input/event0 syn",
                     "input /dev/input/event0 snd bell 0", "input /dev/input/event0 syn"}));

    freshChassis();
    {
        // The inner block destroys the database object before the application is created, so the
        // setting is stored and the file released by the time setup() reads it.
        SettingsDatabase database;
        database.store("/MANAGEMENT", "BuzzerOnStartup", "false");
    }
    create({"--skipreset"});
    ASSERT_EQ(application_->setup(), 0);
    // Not even asked for its name: the device was never opened.
    EXPECT_EQ(transactions({"ioctl /dev/input/event0", "input /dev/input/event0"}), Lines{});
    // With the start-up beep switched off the call still answers BX3_OK, yet nothing is sent to
    // the device.
    EXPECT_EQ(call("/SYS/CECU/BUZZER", "beep"), BX3_OK);
    EXPECT_EQ(transactions({"input /dev/input/event0"}), Lines{});
}

TEST_F(SablefinApplicationTest, TheTreeHasTheControllerModuleButNoPowerCombiner)
{
    // The kernel console elsewhere: the serial port is the protocol's.
    std::ofstream(root_.prepare("/proc/cmdline")) << "root=/dev/mmcblk0p2 console rootwait\n";
    create({"--skipreset"});
    ASSERT_EQ(application_->setup(), 0);
    const Lines system = children("/SYS");
    EXPECT_EQ(std::count(system.begin(), system.end(), "CECU"), 1);
    EXPECT_EQ(std::count(system.begin(), system.end(), "POWERCOMBINER"), 0);
    // The poller runs all the same; its drawers' views show nothing.
    ASSERT_NE(ZarnHealthStatus::getInstance(), nullptr);
    // Ticked by hand because start() was never called, so no timer polls the drawer. One tick is
    // enough to find it present, although the tree has no power combiner.
    ZarnHealthStatus::getInstance()->getPowerDrawer1().tick();
    EXPECT_EQ(ZarnHealthStatus::getInstance()->getPowerDrawer1().getState(), PowerDrawer::present);
    // DEBUG is only kept out of the listing; its properties can still be read and set by path, as
    // other tests here do.
    EXPECT_EQ(std::count(system.begin(), system.end(), "DEBUG"), 0);
    EXPECT_EQ(children("/SYS/CECU"), (Lines{"HEALTH", "LCD", "BUZZER"}));
    EXPECT_EQ(children("/SYS/HSMB"), (Lines{"HEALTH", "FANCONTROL"}));
    EXPECT_EQ(get("/MANAGEMENT/SERIAL", "Enabled"), "true");
}

TEST_F(SablefinApplicationTest, ASoftResetRestartsTheFourSlotUnitOnce)
{
    // Must be in place before the soft reset, or the request would not reach a program that
    // records it. Each run appends a line, so a second restart would show as a second line.
    installStandIn(ZarnSystemdAccess::kSystemctl,
                   "echo \"$*\" >> \"" + root_.path() + "/systemctl.log\"");
    create({"--skipreset"});
    ASSERT_EQ(application_->setup(), 0);
    FILE* none = fopen("/dev/null", "r");
    // Reading /dev/null gives end of file at once, so the loop takes no keys from the terminal the
    // tests run in. It is set before start() and loop(), which run with it.
    application_->setConsoleInput(none);
    application_->start();
    std::thread loop([this] { application_->loop(); });

    EXPECT_EQ(call("/SYS", "softReset"), BX3_OK);
    EXPECT_TRUE(waitUntil([&] { return !systemctlRuns().empty(); }));
    // Looks over half a second, five passes of the loop, for a second
    // restart: none may come.
    usleep(500000);
    // The whole text is compared, not just its beginning: one line naming the unit, and no more.
    EXPECT_EQ(systemctlRuns(), "restart coresf\n");

    // The loop is ended and joined before stop(), so the two do not run at the same time, and the
    // input is closed last, once nothing reads it any more. Clearing the request keeps it from
    // ending the loop of a later test.
    ApplicationBase::requestTermination();
    loop.join();
    application_->stop();
    fclose(none);
    ApplicationBase::clearTerminationRequest();
}

TEST_F(SablefinApplicationTest, TheDebugBackEndNamesTwoCardsAndNoChips)
{
    // No setup() is needed: creating the application already enters it as the debug back end.
    create();
    EXPECT_EQ(DebugProtocolBoard::instance, application_.get());
    EXPECT_STREQ(application_->DebugProtocol__ProductName(), "ZARN");
    EXPECT_STREQ(application_->DebugProtocol__CardName(0u), "ZARN-24x24-HSMB");
    EXPECT_STREQ(application_->DebugProtocol__CardName(1u), "ZARN-CECU");
    // Null marks the end of the cards, so a caller can count up from 0 until it gets it.
    EXPECT_EQ(application_->DebugProtocol__CardName(2u), nullptr);
    unsigned char data[4] = {};
    for (unsigned int card : {0u, 1u}) {
        // Both cards have no chip even at index 0, and reads and writes to them report 0.
        EXPECT_EQ(application_->DebugProtocol__ChipName(card, 0u), nullptr) << card;
        EXPECT_EQ(application_->DebugProtocol__Read(card, 0u, 0u, 0u, 4u, data), 0u) << card;
        EXPECT_EQ(application_->DebugProtocol__Write(card, 0u, 0u, 0u, 4u, data), 0u) << card;
    }
    // Destroying the application must also clear the shared pointer to it, or the debug protocol
    // would call into a dead object.
    application_.reset();
    EXPECT_EQ(DebugProtocolBoard::instance, nullptr);
}

}  // namespace
