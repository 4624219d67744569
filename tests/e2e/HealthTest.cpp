// A controller watches the chassis's health and fans: the module HEALTH
// nodes and /HEALTH with a healthy chassis, a rail that leaves its band,
// the controller module warming up, the fans following the temperatures,
// a board's own warning, a board that cannot be reached, and manual fan
// duties that survive a restart.
#include "DaemonSession.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A board's link comes up within this, and falls back to error a minute
// after its connections are refused.
constexpr int kBoardPatienceMs = 30000;
constexpr int kConnectTimeOutPatienceMs = 120000;

class HealthTest : public DaemonSession
{
protected:
    void setSocTemperature(const std::string& milliDegrees)
    {
        std::ofstream(core_.sandbox() + "/sys/class/thermal/thermal_zone0/temp")
            << milliDegrees << "\n";
    }
    bool waitForValue(const std::string& path, const std::string& value, int timeoutMs = 30000)
    {
        return waitFor("GET " + path, "pr " + path + "=" + value, timeoutMs);
    }
    void seat(const std::string& command, const std::string& slot, const char* status)
    {
        ASSERT_EQ(chassis().send(command), "ok");
        ASSERT_TRUE(waitForValue("/SYS/" + slot + ".Status", status, kBoardPatienceMs))
            << client_->ask("GET /SYS/" + slot + ".Status");
    }
    // A property a controller may set answers "pw".
    bool waitForSetting(const std::string& path, const std::string& value)
    {
        return waitFor("GET " + path, "pw " + path + "=" + value);
    }
    // The duties written to the motherboard's three fan outputs since the mark.
    bool fansWritten(size_t mark, const std::string& duty)
    {
        const Lines lines = core_.transactions("i2c-2 2E W 3");
        const Lines recent(lines.begin() + static_cast<long>(std::min(mark, lines.size())),
                           lines.end());
        for (const char* output : {"0", "1", "2"}) {
            const std::string line = std::string("i2c-2 2E W 3") + output + " " + duty;
            if (std::find(recent.begin(), recent.end(), line) == recent.end()) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(HealthTest, AHealthyChassisReadsNormalAndARailOutOfBandIsReportedOnceEachWay)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_TRUE(waitForValue("/HEALTH.OverallHealthState", "OK"));
    EXPECT_EQ(client_->ask("GET /SYS/HSMB/HEALTH.Voltage5_12V0"),
              "pr /SYS/HSMB/HEALTH.Voltage5_12V0=12.01 V;11.50;12.60;11.00;13.00;12.01;12.01");
    // Drawer 1 feeds the motherboard's 48 V rail: its property comes 18th.
    ASSERT_TRUE(waitForValue("/SYS/HSMB/HEALTH.Voltage6_48V0",
                             "48.04 V;46.00;52.00;44.00;56.00;48.04;48.04"));
    const Lines properties = client_->request("GET /SYS/HSMB/HEALTH.*");
    ASSERT_EQ(properties.size(), 18u);
    EXPECT_EQ(properties[17].rfind("pr /SYS/HSMB/HEALTH.Voltage6_48V0=", 0), 0u);
    EXPECT_EQ(client_->ask("GET /HEALTH/HSMB.OverallHealthState"),
              "pr /HEALTH/HSMB.OverallHealthState=OK");
    EXPECT_EQ(client_->ask("GET /SYS/POWERCOMBINER/POWERDRAWER1.Status"),
              "pr /SYS/POWERCOMBINER/POWERDRAWER1.Status=Operational");
    EXPECT_EQ(client_->ask("GET /HEALTH/POWERDRAWER2.PowerDrawerState"),
              "pr /HEALTH/POWERDRAWER2.PowerDrawerState=Not present");
    EXPECT_EQ(client_->ask("SET /SYS/HSMB/HEALTH.Voltage5_12V0=1"),
              "pE /SYS/HSMB/HEALTH.Voltage5_12V0 %E007: Access denied");

    // The motherboard's 12 V rail at 13.05 V.
    ASSERT_EQ(chassis().send("reg i2c-2 2D 20 C8"), "ok");
    ASSERT_TRUE(waitForValue("/SYS/HSMB/HEALTH.VoltageState", "Error"));
    ASSERT_TRUE(waitForValue("/HEALTH.VoltageError", "HSMB;"));
    EXPECT_EQ(client_->ask("GET /HEALTH.OverallHealthState"),
              "pr /HEALTH.OverallHealthState=Error");
    ASSERT_EQ(chassis().send("reg i2c-2 2D 20 B8"), "ok");
    ASSERT_TRUE(waitForValue("/HEALTH.VoltageError", ""));
    EXPECT_TRUE(core_.awaitLoggedTimes("3;HSMB;0x00000005;Voltage5_12V0,13.05", 1));
    EXPECT_TRUE(core_.awaitLoggedTimes("1;HSMB;0x00000005;Voltage5_12V0,12.01", 1));
}

TEST_F(HealthTest, TheControllerModuleWarmsUpAndTheFansFollow)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    // Every temperature below its ramp: the lowest duties.
    ASSERT_TRUE(waitForSetting("/SYS/HSMB/FANCONTROL.Fan1Pwm", "48"));
    ASSERT_TRUE(waitForSetting("/SYS/POWERCOMBINER/FANCONTROL.Fan1Pwm", "64"));
    EXPECT_EQ(client_->ask("GET /SYS/POWERCOMBINER/FANCONTROL.Fan2Pwm"),
              "pw /SYS/POWERCOMBINER/FANCONTROL.Fan2Pwm=0");
    EXPECT_TRUE(waitUntil([this] { return fansWritten(0, "30"); }));

    setSocTemperature("66000");
    ASSERT_TRUE(
        waitForValue("/SYS/CECU/HEALTH.Temperature0", "66.00 C;0.00;65.00;0.00;70.00;45.00;66.00"));
    EXPECT_EQ(client_->ask("GET /SYS/CECU/HEALTH.TemperatureState"),
              "pr /SYS/CECU/HEALTH.TemperatureState=OK");
    // Past the end of its ramp (61.75): full drive.
    ASSERT_TRUE(waitForSetting("/SYS/HSMB/FANCONTROL.Fan1Pwm", "192"));
    setSocTemperature("67000");
    ASSERT_TRUE(waitForValue("/SYS/CECU/HEALTH.TemperatureState", "Warning"));
    ASSERT_TRUE(waitForValue("/HEALTH.TemperatureWarning", "CECU;"));
    setSocTemperature("72000");
    ASSERT_TRUE(waitForValue("/SYS/CECU/HEALTH.TemperatureState", "Error"));
    ASSERT_TRUE(waitForValue("/HEALTH.TemperatureError", "CECU;"));
    EXPECT_EQ(client_->ask("GET /HEALTH.TemperatureWarning"), "pr /HEALTH.TemperatureWarning=");

    // Back to normal, then a sensor that reads nothing: full drive again.
    setSocTemperature("45000");
    ASSERT_TRUE(waitForSetting("/SYS/HSMB/FANCONTROL.Fan1Pwm", "48"));
    const size_t mark = core_.transactions("i2c-2 2E W 3").size();
    setSocTemperature("0");
    ASSERT_TRUE(waitForSetting("/SYS/HSMB/FANCONTROL.Fan1Pwm", "192"));
    // The duty is shown first, then written.
    EXPECT_TRUE(waitUntil([&] { return fansWritten(mark, "C0"); }));
}

// The SoC file holds garbage for a while: the controller reads what the
// poll always made of it, and the log says so once, not once a second.
TEST_F(HealthTest, AnUnusableSocTemperatureIsLoggedOnceWhenItStartsAndOnceWhenItEnds)
{
    const std::string source =
        "HW;0x00000000;SoC temperature /sys/class/thermal/thermal_zone0/temp: ";
    const std::string garbage = "2;" + source + "holds no number (\"abc\"), read as 0.00 C";
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    // The first good reading is in before the garbage, so the lowest and
    // highest seen are known.
    ASSERT_TRUE(
        waitForValue("/SYS/CECU/HEALTH.Temperature0", "45.00 C;0.00;65.00;0.00;70.00;45.00;45.00"));
    setSocTemperature("abc");
    ASSERT_TRUE(
        waitForValue("/SYS/CECU/HEALTH.Temperature0", "0.00 C;0.00;65.00;0.00;70.00;0.00;45.00"));
    ASSERT_TRUE(core_.awaitLogged(garbage));
    // Three more polls, seen as the tray monitor's VID readings.
    const size_t polls = core_.transactions("i2c-2 2C W 43").size();
    EXPECT_TRUE(waitUntil([&] { return core_.transactions("i2c-2 2C W 43").size() >= polls + 3; }));
    EXPECT_EQ(core_.countLogged(garbage), 1);

    setSocTemperature("45000");
    ASSERT_TRUE(
        waitForValue("/SYS/CECU/HEALTH.Temperature0", "45.00 C;0.00;65.00;0.00;70.00;0.00;45.00"));
    EXPECT_TRUE(core_.awaitLoggedTimes("1;" + source + "read again, 45.00 C", 1));
    EXPECT_EQ(core_.countLogged(garbage), 1);
}

TEST_F(HealthTest, AWarmBoardJoinsTheWarningListOnlyWhileItIsInitialisedOrRunning)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_NO_FATAL_FAILURE(seat("seat IB2 IB", "IB2", "Operational"));
    // Linked but never initialised: an input board in an output slot.
    ASSERT_NO_FATAL_FAILURE(seat("seat OB1 IB ZARN-4IB", "OB1", "In Wrong Slot"));
    for (const char* slot : {"IB2", "OB1"}) {
        ASSERT_EQ(chassis().send(std::string("board ") + slot +
                                 " set /SYS/HEALTH TemperatureState Warning"),
                  "ok");
    }
    setSocTemperature("67000");
    ASSERT_TRUE(waitForValue("/SYS/CECU/HEALTH.TemperatureState", "Warning"));
    // Both mirrors hold the warning; only the running board's counts.
    for (const char* slot : {"IB2", "OB1"}) {
        EXPECT_TRUE(waitForValue(std::string("/HEALTH/") + slot + ".TemperatureState", "Warning"))
            << slot;
    }
    EXPECT_TRUE(waitForValue("/HEALTH.TemperatureWarning", "IB2;CECU;"))
        << client_->ask("GET /HEALTH.TemperatureWarning");
    EXPECT_EQ(client_->ask("GET /HEALTH.TemperatureError"), "pr /HEALTH.TemperatureError=");

    ASSERT_EQ(chassis().send("board IB2 set /SYS/HEALTH TemperatureState OK"), "ok");
    EXPECT_TRUE(waitForValue("/HEALTH.TemperatureWarning", "CECU;"))
        << client_->ask("GET /HEALTH.TemperatureWarning");
}

TEST_F(HealthTest, AnUnreachableBoardForcesFullDriveUntilItIsBack)
{
    const std::string forcing = "Forcing maximum fan drive due to unreacheable board(s) (IB3)";
    const std::string releasing = "Releasing maximum fan drive, all boards are reachable";
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_NO_FATAL_FAILURE(seat("seat IB3 IB", "IB3", "Operational"));
    ASSERT_TRUE(waitForSetting("/SYS/HSMB/FANCONTROL.Fan1Pwm", "48"));

    // The board drops its link and refuses every new one.
    ASSERT_EQ(chassis().send("board IB3 refuse 1"), "ok");
    ASSERT_EQ(chassis().send("board IB3 close"), "ok");
    ASSERT_TRUE(waitForValue("/SYS/IB3.Status", "Error", kConnectTimeOutPatienceMs))
        << client_->ask("GET /SYS/IB3.Status");
    ASSERT_TRUE(waitForSetting("/SYS/HSMB/FANCONTROL.Fan1Pwm", "192"));
    const size_t mark = core_.transactions("i2c-2 2E W 3").size();
    EXPECT_TRUE(waitUntil([&] { return fansWritten(mark, "C0"); }));
    EXPECT_TRUE(core_.awaitLoggedTimes(forcing, 1));
    EXPECT_EQ(core_.countLogged(releasing), 0);

    // It listens again; a controller resets it.
    ASSERT_EQ(chassis().send("board IB3 refuse 0"), "ok");
    EXPECT_EQ(client_->ask("CALL /SYS/IB3:reset()"), "mO /SYS/IB3:reset=");
    ASSERT_TRUE(waitForValue("/SYS/IB3.Status", "Operational", kBoardPatienceMs))
        << client_->ask("GET /SYS/IB3.Status");
    ASSERT_TRUE(waitForSetting("/SYS/HSMB/FANCONTROL.Fan1Pwm", "48"));
    EXPECT_TRUE(waitUntil([this, &releasing] { return core_.countLogged(releasing) == 1; }));
    // Still once each, however many ticks passed.
    EXPECT_TRUE(core_.awaitLoggedTimes(forcing, 1));
    EXPECT_TRUE(core_.awaitLoggedTimes(releasing, 1));
}

TEST_F(HealthTest, ManualFanDutiesApplyAsTheyAreAndSurviveARestart)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    ASSERT_TRUE(waitForSetting("/SYS/HSMB/FANCONTROL.Fan1Pwm", "48"));
    EXPECT_EQ(client_->ask("SET /SYS/HSMB/FANCONTROL.AutoFanControlDisabled=true"),
              "pw /SYS/HSMB/FANCONTROL.AutoFanControlDisabled=true");
    EXPECT_EQ(client_->ask("SET /SYS/HSMB/FANCONTROL.Fan2Pwm=200"),
              "pw /SYS/HSMB/FANCONTROL.Fan2Pwm=200");
    EXPECT_EQ(client_->ask("SET /SYS/HSMB/FANCONTROL.Fan1Pwm=256"),
              "pE /SYS/HSMB/FANCONTROL.Fan1Pwm %E004: Invalid value");
    // Fan 2 is output 0; fans 1 and 3 keep the duties they had.
    EXPECT_TRUE(waitUntil([this] { return !core_.transactions("i2c-2 2E W 30 C8").empty(); }));
    EXPECT_EQ(chassis().peek("i2c-2", "2E", "32"), 0x30);
    EXPECT_EQ(chassis().peek("i2c-2", "2E", "31"), 0x30);

    client_.reset();
    ASSERT_EQ(core_.terminate(), 0);
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    EXPECT_EQ(client_->ask("GET /SYS/HSMB/FANCONTROL.AutoFanControlDisabled"),
              "pw /SYS/HSMB/FANCONTROL.AutoFanControlDisabled=true");
    EXPECT_EQ(client_->ask("GET /SYS/HSMB/FANCONTROL.Fan2Pwm"),
              "pw /SYS/HSMB/FANCONTROL.Fan2Pwm=200");
    EXPECT_EQ(client_->ask("GET /SYS/HSMB/FANCONTROL.Fan1Pwm"),
              "pw /SYS/HSMB/FANCONTROL.Fan1Pwm=48");
}

}  // namespace
