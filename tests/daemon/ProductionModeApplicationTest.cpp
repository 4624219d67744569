#include "daemon/ProductionModeApplication.h"

#include "ApplicationFixture.h"
#include "fwp2/UidEditor.h"
#include "health/ZarnHealthStatus.h"
#include "runtime/StandInProgram.h"
#include "sim/Max7314Chip.h"
#include "support/FrameTransactions.h"
#include "support/WaitUntil.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The production-mode daemon on the simulated chassis: its slots, the
// boards' lines and the serial bridge, whose program is a stand-in that
// records its arguments and then waits to be killed.
class ProductionModeApplicationTest : public ApplicationFixture<ProductionModeApplication>
{
protected:
    ProductionModeApplicationTest()
    {
        // The shell writes its own process id first and its arguments second, so a log that has
        // text implies the pid file is already there; bridgePid() relies on that order. The exec
        // turns the shell into the sleep under the same id, so the recorded pid is the process
        // that has to be killed and no child is left behind.
        installStandIn(ProductionModeApplication::kSocat, "echo $$ > \"" + root_.path() +
                                                              "/socat.pid\"\n"
                                                              "echo \"$*\" >> \"" +
                                                              root_.path() +
                                                              "/socat.log\"\n"
                                                              "exec sleep 30");
        // A "console" item without a value leaves the serial ports to the bridge, so the bridge
        // starts in tests that set no command line of their own.
        setKernelCommandLine("console root=/dev/mmcblk0p2 rootwait");
    }

    void setKernelCommandLine(const std::string& line)
    {
        // The temporary stream is closed at the end of this statement, so the whole line is on
        // disk before the caller goes on to create the application.
        std::ofstream(root_.prepare("/proc/cmdline")) << line << "\n";
    }
    sim::Max7314Chip& expander()
    {
        // The chip is looked up on every call, not kept, because freshChassis() replaces the
        // chassis and a stored reference would point into the old one.
        auto chip =
            chassis_->chassis.findChip<sim::Max7314Chip>("i2c-2", sim::Max7314Chip::kAddress7);
        EXPECT_NE(chip, nullptr);
        return *chip;
    }
    // Reads a property for its result code alone and drops the text, for cases where the read
    // itself is expected to fail.
    Bx3ErrorCodes_t getResult(const char* path, const char* property)
    {
        char value[256] = {};
        return NodeStructure::getInstance()->getPropertyValue(NodePath(path), property, value,
                                                              sizeof(value));
    }
    // The bridge's arguments once it ran, "" while it did not.
    std::string bridgeRuns()
    {
        std::string runs;
        // The wait's own result is not checked: on a timeout `runs` is still empty, and the
        // caller's comparison fails on that.
        waitUntil([&] {
            runs = readSandboxFile("/socat.log");
            return !runs.empty();
        });
        return runs;
    }
    pid_t bridgePid()
    {
        // Called for its wait only; once the argument log has text, the pid file can be read. The
        // leading "0" keeps std::stoi from throwing on an empty file: "" becomes 0, which the
        // caller rejects, while "1234\n" becomes "01234\n" and gives 1234.
        bridgeRuns();
        return std::stoi("0" + readSandboxFile("/socat.pid"));
    }
};

// Construction, the motherboard reset alone, the boards' power switched on
// after a low start, the boot lines low.
const frame::PinWrites kProductionStart = {{666, 0}, {666, 1}, {669, 0}, {669, 0},
                                           {669, 1}, {667, 0}, {668, 0}};

TEST_F(ProductionModeApplicationTest, SetUpAlwaysResetsTheMotherboardAndPowersTheBoards)
{
    // None of these options means anything to this build.
    const std::vector<std::string> argumentSets[] = {
        {},
        {"--skipreset", "--boardemu", "--enctrl", "--ctrlns", "/var/run/netns/ctrl"},
    };
    // Both argument sets must give the same lines, the motherboard reset included: here
    // --skipreset skips nothing.
    for (const std::vector<std::string>& arguments : argumentSets) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        freshChassis();
        create(arguments);
        ASSERT_EQ(application_->setup(), 0);

        const Lines lines = frameLines();
        const Lines expected =
            frame::join({frame::pinWrites(frame::kConstruction), frame::pinWrites(kProductionStart),
                         frame::expanderStart()});
        // Guards the iterator range below, which would run past the end of a shorter log. Only the
        // leading lines are compared, so later frame traffic does not matter.
        ASSERT_GE(lines.size(), expected.size());
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(expected.size())),
                  expected);
        // Every slot's reset line is an output, held low.
        for (unsigned pin = 0; pin < 16; ++pin) {
            EXPECT_TRUE(expander().isOutput(pin)) << pin;
            EXPECT_FALSE(expander().level(pin)) << pin;
        }
        EXPECT_EQ(get("/SYS", "PowerEnablePin"), "true");
    }
}

TEST_F(ProductionModeApplicationTest, EverySlotShowsItsAddressAndDrivesItsOwnResetLine)
{
    const struct
    {
        const char* slot;
        const char* address;
        unsigned pin;
    } slots[] = {
        {"IB1", "172.16.16.0", 5},  {"IB2", "172.16.16.1", 10}, {"IB3", "172.16.16.2", 3},
        {"IB4", "172.16.16.3", 12}, {"IB5", "172.16.16.4", 1},  {"IB6", "172.16.16.5", 14},
        {"OB1", "172.16.8.0", 9},   {"OB2", "172.16.8.1", 6},   {"OB3", "172.16.8.2", 11},
        {"OB4", "172.16.8.3", 4},   {"OB5", "172.16.8.4", 13},  {"OB6", "172.16.8.5", 2},
        {"LS1", "172.16.24.0", 15}, {"LS2", "172.16.24.1", 0},  {"LS3", "172.16.24.2", 7},
        {"LS4", "172.16.24.3", 8},
    };
    create();
    ASSERT_EQ(application_->setup(), 0);

    Lines expectedChildren;
    for (const auto& s : slots) {
        expectedChildren.push_back(s.slot);
    }
    expectedChildren.push_back("POWERCOMBINER");
    EXPECT_EQ(children("/SYS"), expectedChildren);
    EXPECT_EQ(children("/SYS/POWERCOMBINER"), (Lines{"POWERDRAWER1", "POWERDRAWER2"}));

    for (const auto& s : slots) {
        SCOPED_TRACE(s.slot);
        const std::string path = std::string("/SYS/") + s.slot;
        EXPECT_EQ(get(path.c_str(), "IpAddress"), s.address);
        EXPECT_EQ(set(path.c_str(), "IpAddress", "10.0.0.1"), BX3_ACCESS_DENIED);
        // The identity editor is there, but hidden from listings.
        EXPECT_EQ(children(path.c_str()), Lines{});
        EXPECT_EQ(get((path + "/FWP2").c_str(), "Mode"), UidEditor::kPrompt);
        EXPECT_EQ(get(path.c_str(), "ResetPin"), "false");
        EXPECT_EQ(set(path.c_str(), "ResetPin", "true"), BX3_OK);
        // Checks all sixteen pins and not just the slot's own. For IB1 pin 5 must be high and the
        // other fifteen low, so a slot wired to a second line would show.
        for (unsigned pin = 0; pin < 16; ++pin) {
            EXPECT_EQ(expander().level(pin), pin == s.pin) << pin;
        }
        EXPECT_EQ(get(path.c_str(), "ResetPin"), "true");
        // Lowers the line again; the next slot's check expects every pin but its own to be low.
        EXPECT_EQ(set(path.c_str(), "ResetPin", "false"), BX3_OK);
    }
}

TEST_F(ProductionModeApplicationTest, TheBoardLinesAreTheFrameLines)
{
    create();
    ASSERT_EQ(application_->setup(), 0);
    const struct
    {
        const char* property;
        const char* request;  // the frame device's request for its line
    } lines[] = {
        {"BootDfuPin", "0000029B"},
        {"BootEthPin", "0000029C"},
        {"PowerEnablePin", "0000029D"},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.property);
        const std::string prefix = std::string("ioctl /dev/zarngpio ") + line.request;
        for (const char* level : {"true", "false"}) {
            EXPECT_EQ(set("/SYS", line.property, level), BX3_OK);
            EXPECT_EQ(get("/SYS", line.property), level);
            // The newest matching transaction must carry the level just set, which ties the
            // property to the frame device and not to the expander. The level is compared as a
            // std::string because == on two char pointers would compare addresses.
            EXPECT_EQ(transactions({prefix}).back(),
                      prefix + (level == std::string("true") ? " = 1" : " = 0"));
        }
    }
}

TEST_F(ProductionModeApplicationTest, MissingHardwareIsLoggedAndItsPropertiesAnswerInternalError)
{
    struct Case
    {
        const char* target;
        sim::FaultKind kind;
        const char* message;
        bool framePins;  // whether the boards' frame lines were set up
    };
    // The two faults stop the set-up at different depths. Without the I2C device the boards' frame
    // lines are never set up, so PowerEnablePin fails as well; with a silent expander they are,
    // and only the slots' reset pins are lost.
    const Case cases[] = {
        {"/dev/i2c-2", sim::FaultKind::missing, "4;HW;0x00000000;BOOT: Cannot open I2C device",
         false},
        {"i2c-2:20", sim::FaultKind::nack, "4;HW;0x00000000;BOOT: Cannot init GPIO expander", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        freshChassis();
        // The fault has to be in place before the application is created, so that the set-up meets
        // it.
        chassis_->chassis.faults().set(c.target, c.kind);
        create();

        // Missing hardware does not stop this daemon: setup() still returns 0, and properties that
        // need no hardware, such as the slot's address, keep answering.
        EXPECT_EQ(application_->setup(), 0);
        EXPECT_TRUE(logged(c.message));
        EXPECT_EQ(get("/SYS/IB1", "IpAddress"), "172.16.16.0");
        EXPECT_EQ(getResult("/SYS/IB1", "ResetPin"), BX3_INTERNAL_ERROR);
        EXPECT_EQ(set("/SYS/IB1", "ResetPin", "true"), BX3_INTERNAL_ERROR);
        EXPECT_EQ(getResult("/SYS", "PowerEnablePin"), c.framePins ? BX3_OK : BX3_INTERNAL_ERROR);
        EXPECT_EQ(transactions({"ioctl /dev/zarngpio 0000029D = 1"}).size(), c.framePins ? 1u : 0u);
    }
}

TEST_F(ProductionModeApplicationTest, TheKernelConsoleDecidesWhetherTheSerialPortsAreBridged)
{
    // What follows "console" decides. No item at all gives the warning and no bridge. An item
    // without a value, as "console", "console=" or "consoleblank", gives the bridge. An item with
    // one, as "console=ttymxc0,115200" or "earlyconsole=x", leaves the port to Linux. Some
    // messages are only the tail of the logged line.
    const struct
    {
        const char* commandLine;
        bool bridged;
        const char* message;
    } cases[] = {
        {"console root=/dev/mmcblk0p2", true,
         "2;Serial;0x00000000;The /dev/ttymxc0 and /dev/ttymxc1 are bridge together. DFU is active "
         "on this port."},
        {"root=/dev/mmcblk0p2 console= quiet", true, "DFU is active on this port."},
        {"console=ttymxc0,115200 root=/dev/mmcblk0p2", false,
         "2;Serial;0x00000000;The /dev/ttymxc0 serial port is in use by Linux console. DFU cannot "
         "be used on "
         "this port."},
        {"root=/dev/mmcblk0p2 rootwait", false,
         "3;Serial;0x00000000;Missing kernel parameter 'console'."},
        // The first item containing "console" says who has the port.
        {"earlyconsole=x root=/dev/mmcblk0p2", false,
         "The /dev/ttymxc0 serial port is in use by Linux console."},
        {"consoleblank root=/dev/mmcblk0p2", true, "DFU is active on this port."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        freshChassis();
        std::remove(bxr::SystemRoot::resolve("/socat.log").c_str());
        setKernelCommandLine(c.commandLine);
        create();
        ASSERT_EQ(application_->setup(), 0);

        EXPECT_TRUE(logged(c.message));
        EXPECT_EQ(application_->isBridgeActive(), c.bridged);
        EXPECT_EQ(get("/SYS", "ProductionMode"),
                  c.bridged ? ProductionModeApplication::kBridgeActiveText
                            : ProductionModeApplication::kBridgeInactiveText);
        if (c.bridged) {
            // The comparison takes in the final newline, so it also proves that the bridge was
            // started exactly once.
            EXPECT_EQ(bridgeRuns(),
                      "/dev/ttymxc0,b115200,raw,parenb=1,parodd=0,echo=0 "
                      "/dev/ttymxc1,b115200,raw,parenb=1,parodd=0,echo=0\n");
        } else {
            // Looks over 100 ms for a bridge that must not start.
            usleep(100000);
            EXPECT_EQ(readSandboxFile("/socat.log"), "");
        }
    }
    EXPECT_EQ(set("/SYS", "ProductionMode", "x"), BX3_ACCESS_DENIED);
}

// Its own drawers, without the health poller, polled by the timer service.
TEST_F(ProductionModeApplicationTest, TheDrawersAreShownOnceTheTimersRun)
{
    create();
    ASSERT_EQ(application_->setup(), 0);
    EXPECT_EQ(ZarnHealthStatus::getInstance(), nullptr);
    EXPECT_EQ(children("/SYS/POWERCOMBINER/POWERDRAWER2"), Lines{"UID"});
    EXPECT_EQ(get("/SYS/POWERCOMBINER/POWERDRAWER1", "Seated"), "false");

    // Until here nothing has polled the drawers, so the seated state read above is still false.
    // The timers fill it in from their own thread, which is why the next check waits and does not
    // read once.
    application_->start();
    EXPECT_TRUE(waitUntil(
        [&] { return get("/SYS/POWERCOMBINER/POWERDRAWER2", "Seated") == "true"; }, kWaitTimeout));
    EXPECT_EQ(get("/SYS/POWERCOMBINER/POWERDRAWER2/UID", "SerialNumber"), "PDX1000002");
    application_->stop();
}

TEST_F(ProductionModeApplicationTest, TheLoopEndsWithTheRunningFlagAndStopEndsTheBridge)
{
    create();
    ASSERT_EQ(application_->setup(), 0);
    const pid_t bridge = bridgePid();
    // A pid of 0 means that none was recorded. It must not reach kill() below, where 0 addresses
    // the caller's own process group.
    ASSERT_GT(bridge, 0);
    application_->start();
    EXPECT_TRUE(application_->isRunning());
    std::thread loop([this] { application_->loop(); });
    // Gives the loop 50 ms to reach its wait, which the request must end; a
    // request that comes first ends the loop at its first pass all the same.
    usleep(50000);
    ApplicationBase::requestTermination();
    loop.join();  // within one pass

    application_->stop();
    // Signal 0 delivers nothing and only asks whether the process exists. A killed child that
    // nobody has waited for still exists as a zombie, so ESRCH shows that stop() both ended the
    // bridge and collected it.
    EXPECT_EQ(kill(bridge, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    application_->stop();  // nothing left to end
    // The request belongs to the process and not to one application; left set, it would end the
    // loop of the next test at once.
    ApplicationBase::clearTerminationRequest();
}

}  // namespace
