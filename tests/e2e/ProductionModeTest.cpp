// The production-mode daemon as the factory meets it: the slots and the
// boards' lines over BX3, and the serial bridge for the boards' bootloaders.
#include "DaemonSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

class ProductionModeTest : public DaemonSession
{
protected:
    ProductionModeTest() : DaemonSession(ZARN_CORE_PRODUCTION_PATH) {}

    // The output levels of MAX7314 pins 0 to 7 or 8 to 15.
    int expanderOutputs(int registerAddress)
    {
        return chassis().peek("i2c-2", "20", "0" + std::to_string(registerAddress));
    }
};

TEST_F(ProductionModeTest, SlotsShowTheirAddressesAndDriveTheirResetLines)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());

    EXPECT_EQ(client_->ask("GET /SYS/IB1.IpAddress"), "pr /SYS/IB1.IpAddress=172.16.16.0");
    EXPECT_EQ(client_->ask("GET /SYS/LS4.IpAddress"), "pr /SYS/LS4.IpAddress=172.16.24.3");
    EXPECT_EQ(client_->ask("SET /SYS/IB1.IpAddress=10.0.0.1"),
              "pE /SYS/IB1.IpAddress %E007: Access denied");

    // LS2's reset line is pin 0 of the expander.
    EXPECT_EQ(expanderOutputs(2) & 0x01, 0);
    EXPECT_EQ(client_->ask("SET /SYS/LS2.ResetPin=true"), "pw /SYS/LS2.ResetPin=true");
    EXPECT_EQ(expanderOutputs(2), 0x01);
    EXPECT_EQ(expanderOutputs(3), 0x00);
    EXPECT_EQ(client_->ask("GET /SYS/LS2.ResetPin"), "pw /SYS/LS2.ResetPin=true");

    const Lines system = client_->request("GET /SYS");
    EXPECT_NE(std::find(system.begin(), system.end(), "n- /SYS/POWERCOMBINER"), system.end());
    EXPECT_EQ(std::find(system.begin(), system.end(), "n- /SYS/CECU"), system.end());
}

TEST_F(ProductionModeTest, TheBoardsHavePowerUntilSwitchedOff)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());

    EXPECT_EQ(client_->ask("GET /SYS.PowerEnablePin"), "pw /SYS.PowerEnablePin=true");
    EXPECT_EQ(client_->ask("SET /SYS.PowerEnablePin=false"), "pw /SYS.PowerEnablePin=false");
    Lines power;
    for (const std::string& line : core_.transactions()) {
        if (line.compare(0, 28, "ioctl /dev/zarngpio 0000029D") == 0) {
            power.push_back(line);
        }
    }
    ASSERT_FALSE(power.empty());
    EXPECT_EQ(power.back(), "ioctl /dev/zarngpio 0000029D = 0");
}

TEST_F(ProductionModeTest, ABareConsoleItemBridgesTheSerialPorts)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());

    // The stand-in socat writes its line once it runs, in a process of its own.
    const auto bridges = [&] {
        const Lines runs = core_.transactions();
        return std::count(runs.begin(), runs.end(),
                          "run /usr/bin/socat /dev/ttymxc0,b115200,raw,parenb=1,parodd=0,echo=0 "
                          "/dev/ttymxc1,b115200,raw,parenb=1,parodd=0,echo=0");
    };
    EXPECT_TRUE(awaitCount("the serial bridge's start", bridges, 1));
    EXPECT_EQ(bridges(), 1);
    EXPECT_EQ(client_->ask("GET /SYS.ProductionMode"),
              "pr /SYS.ProductionMode=The Frame is in productionMode \\(For internal use only\\). "
              "Serial bridge "
              "is active. DFU is available.");
    EXPECT_TRUE(core_.awaitLoggedTimes(
        "2;Serial;0x00000000;The /dev/ttymxc0 and /dev/ttymxc1 are bridge together.", 1));
}

TEST_F(ProductionModeTest, TheFabricsPortsAreShownAndPolled)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    const Lines ports = client_->request("GET /MANAGEMENT/ETHERNET");
    ASSERT_EQ(ports.size(), 26u);
    EXPECT_EQ(ports.front(), "n- /MANAGEMENT/ETHERNET/UP1");
    EXPECT_EQ(ports.back(), "n- /MANAGEMENT/ETHERNET/LOOP2");
    // The controller module's link is up on the standard chassis.
    EXPECT_TRUE(
        waitFor("GET /MANAGEMENT/ETHERNET/CECU.Link", "pr /MANAGEMENT/ETHERNET/CECU.Link=true"));
}

TEST_F(ProductionModeTest, SigtermEndsItCleanly)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    // How soon it ends is measured by bench/daemon/core-startup.sh: a
    // bound here would fail a loaded machine, not a slow stop.
    EXPECT_EQ(core_.terminate(CoreProcess::kStartPatienceMs), 0) << core_.output();
    EXPECT_EQ(core_.countLogged("Crash"), 0);
}

TEST_F(ProductionModeTest, SharesTheOptionTable)
{
    ASSERT_TRUE(core_.startWith({"--help"}));
    EXPECT_EQ(core_.waitForExit(CoreProcess::kStartPatienceMs), 255);
    EXPECT_EQ(core_.output().rfind(
                  std::string("Usage: ") + ZARN_CORE_PRODUCTION_PATH + " [OPTIONS]\n\n", 0),
              0u)
        << core_.output();
    EXPECT_NE(core_.output().find("--usirf enp3s0"), std::string::npos);

    ASSERT_TRUE(core_.startWith({}));
    EXPECT_EQ(core_.waitForExit(CoreProcess::kStartPatienceMs), 255);
    // A command-line error is for whoever typed it: on the terminal.
    EXPECT_NE(core_.output().find("ERROR;ArgumentParser;00000000;Missing option: --usirf enp3s0"),
              std::string::npos)
        << core_.output();
}

}  // namespace
