// The fans' drive from the temperatures under /HEALTH: the ramp inside the
// warning band, invalid readings, which properties and children count,
// the PWM ranges and the forcing and releasing messages.
#include "health/ZarnAdaptiveFanControl.h"

#include "FakeBoardSource.h"
#include "HealthNodeTree.h"
#include "health/HealthLog.h"
#include "objecttree/RecordingLog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds a value text in the form a temperature measurement shows: value, warning low and high,
// error low and high, then the extremes. Only the value and the warning high vary; two decimals
// are enough to keep 63.75 and 71.25 exact.
std::string reading(float t, float warningHigh = 75.0f)
{
    char text[100];
    std::snprintf(text, sizeof text, "%2.2f C;0.00;%2.2f;0.00;85.00;20.00;80.00",
                  static_cast<double>(t), static_cast<double>(warningHigh));
    return text;
}

// Members are built in their declared order: the board source is installed first, and control_
// comes last, when /HEALTH already has its children. The reported state belongs to the class and
// not to control_, so it is reset before and after each test; otherwise a forcing left by one test
// would suppress or add messages in the next.
class ZarnAdaptiveFanControlTest : public ::testing::Test
{
protected:
    ZarnAdaptiveFanControlTest()
        : health_(std::make_shared<Bx3Node>("HEALTH")),
          hsmb_(*health_, "HSMB"),
          cecu_(*health_, "CECU"),
          drawer1_(*health_, "POWERDRAWER1"),
          control_(health_)
    {
        hsmb_.set("Temperature0", reading(35)).set("Temperature1", reading(35));
        // The warning high here is 65, which puts the ramp at 55.25 to 61.75. At 45 this child
        // asks for no drive, as do the 35 of HSMB and the 35.70 of the tray, so any higher duty
        // comes from what a test changes.
        cecu_.set("Temperature0", "45.00 C;0.00;65.00;0.00;70.00;45.00;45.00");
        drawer1_.set("Temperature0", "35.70 C;0.00;100.00;0.00;110.00;35.70;35.70");
        HealthLog::set(&log_);
        ZarnAdaptiveFanControl::resetReportedState();
    }
    ~ZarnAdaptiveFanControlTest() override
    {
        HealthLog::set(nullptr);
        ZarnAdaptiveFanControl::resetReportedState();
    }
    // Returns the logged texts in order and checks on the way that each entry carries the fan
    // control's tag.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const RecordingLog::Entry& entry : log_.entries()) {
            EXPECT_EQ(entry.tag, "FANCONTROL");
            texts.push_back(entry.text);
        }
        return texts;
    }

    FakeBoardSource boards_;
    RecordingLog log_;
    std::shared_ptr<Bx3Node> health_;
    HealthChild hsmb_;
    HealthChild cecu_;
    HealthChild drawer1_;
    ZarnAdaptiveFanControl control_;
};

TEST(ZarnAdaptiveFanControlDrive, TemperaturesRampInsideTheWarningBand)
{
    // The ramp runs from 85 to 95 percent of the warning high: for 75 that is 63.75 to 71.25, and
    // 67.5 gives (67.5 - 63.75) / 7.5 = 0.5. The same 90 degrees mean full drive against a limit
    // of 75 but half against 100. A value of 0 or below counts as a failed reading and must give
    // full drive, although the ramp alone would give none.
    const struct
    {
        std::string text;
        float drive;
    } cases[] = {
        {reading(55), 0.0f},  // ramp 63.75 to 71.25
        {reading(63.75f), 0.0f},
        {reading(67.5f), 0.5f},
        {reading(71.25f), 1.0f},
        {reading(74.9f), 1.0f},
        {reading(75), 1.0f},                            // warning high
        {reading(90), 1.0f},                            // error high
        {"95.00 C;0.00;100.00;0.00;110.00;0;0", 1.0f},  // a tray: 85 to 95
        {"90.00 C;0.00;100.00;0.00;110.00;0;0", 0.5f},
        {reading(0), 1.0f},  // not a reading
        {reading(-5), 1.0f},
        {reading(200), 1.0f},
        {"nan C;0.00;75.00;0.00;85.00;0;0", 1.0f},
        {"40.00 C", 1.0f},  // no band: at or above its high limit of 0
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(ZarnAdaptiveFanControl::driveOfText(c.text.c_str()), c.drive) << c.text;
    }
}

TEST(ZarnAdaptiveFanControlDrive, DrivesBecomeDutiesOnTheirRange)
{
    // The duty is the low end plus the drive's share of the range: 48 + 0.5 * 144 = 120 and 64 +
    // 0.5 * 160 = 144. Drives outside 0 to 1 are held to the ends, so 3.0 gives 192 and not 480.
    EXPECT_EQ(ZarnAdaptiveFanControl::getPwmByFanDrive(0.0f, 48, 192), 48);
    EXPECT_EQ(ZarnAdaptiveFanControl::getPwmByFanDrive(0.5f, 48, 192), 120);
    EXPECT_EQ(ZarnAdaptiveFanControl::getPwmByFanDrive(0.5f, 64, 224), 144);
    EXPECT_EQ(ZarnAdaptiveFanControl::getPwmByFanDrive(1.0f, 48, 192), 192);
    EXPECT_EQ(ZarnAdaptiveFanControl::getPwmByFanDrive(3.0f, 48, 192), 192);
    EXPECT_EQ(ZarnAdaptiveFanControl::getPwmByFanDrive(-1.0f, 64, 224), 64);
}

TEST(ZarnAdaptiveFanControlDrive, OnlyTemperatureZeroToFifteenCount)
{
    for (const char* name : {"Temperature0", "Temperature9", "Temperature10", "Temperature15"}) {
        EXPECT_TRUE(ZarnAdaptiveFanControl::isTemperatureName(name)) << name;
    }
    // The number must be written plainly and fill the rest of the name: no leading zero, no sign,
    // nothing after it. TemperatureState begins the same way but holds a word such as OK and no
    // reading.
    for (const char* name : {"Temperature", "Temperature16", "Temperature01", "Temperature-1",
                             "TemperatureState", "Temperature1x", "Voltage0_1V0"}) {
        EXPECT_FALSE(ZarnAdaptiveFanControl::isTemperatureName(name)) << name;
    }
}

TEST_F(ZarnAdaptiveFanControlTest, CoolChassisRunsTheFansAtTheirLowestDuties)
{
    // Drive 0 still leaves the fans turning: 48 is the low end for the main fans and 64 the one
    // for the trays.
    EXPECT_EQ(control_.calculateHsmbPwm(), 48);
    EXPECT_EQ(control_.calculatePsu1Pwm(), 64);
    // No child POWERDRAWER2: nothing drives.
    EXPECT_EQ(control_.calculatePsu2Pwm(), 64);
    EXPECT_TRUE(messages().empty());
}

TEST_F(ZarnAdaptiveFanControlTest, TheWarmestTemperatureOfTheMonitoredChildrenWins)
{
    // Frame index 1 is the board IB2. Its child is read only while the board's state allows it, so
    // the state has to be set along with the child.
    boards_.states[1] = HealthBoardSource::kOperational;
    HealthChild ib2(*health_, "IB2");
    ib2.set("Temperature3", reading(67.5f)).set("TemperatureState", "OK");
    // 67.5 is halfway up the ramp and beats the cooler HSMB and CECU: 48 + 0.5 * 144 = 120.
    EXPECT_EQ(control_.calculateHsmbPwm(), 120);
    // A board that is only connected is not asked.
    boards_.states[1] = 4;
    EXPECT_EQ(control_.calculateHsmbPwm(), 48);
    // Neither are children that are not listed.
    HealthChild other(*health_, "OTHER");
    other.set("Temperature0", reading(90));
    EXPECT_EQ(control_.calculateHsmbPwm(), 48);
    // A reading of 0 is taken as a failure, so this single child forces the full duty of 192 even
    // though the others are cool.
    cecu_.set("Temperature0", "0 C;0.00;65.00;0.00;70.00;0;0");
    EXPECT_EQ(control_.calculateHsmbPwm(), 192);
}

TEST_F(ZarnAdaptiveFanControlTest, UnreachableBoardsForceFullDriveOncePerChange)
{
    // Index 2 is IB3 and index 7 is OB2. Neither has a child under /HEALTH, so the full duty comes
    // from the board state alone.
    boards_.states[2] = HealthBoardSource::kError;
    EXPECT_EQ(control_.calculateHsmbPwm(), 192);
    // The same board is still missing, so nothing new is logged. A second missing board changes
    // the set and brings a message that names both.
    EXPECT_EQ(control_.calculateHsmbPwm(), 192);
    boards_.states[7] = HealthBoardSource::kError;
    EXPECT_EQ(control_.calculateHsmbPwm(), 192);
    // Both boards return in one step, which gives a single release. They still have no child to
    // read, so the duty falls straight back to 48.
    boards_.states[2] = boards_.states[7] = HealthBoardSource::kOperational;
    EXPECT_EQ(control_.calculateHsmbPwm(), 48);
    EXPECT_EQ(control_.calculateHsmbPwm(), 48);
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "Forcing maximum fan drive due to unreacheable board(s) (IB3)",
                              "Forcing maximum fan drive due to unreacheable board(s) (IB3, OB2)",
                              "Releasing maximum fan drive, all boards are reachable"}));
}

TEST_F(ZarnAdaptiveFanControlTest, ALostBoardLinkForcesFullDriveUntilItIsBack)
{
    boards_.communicationGood = false;
    // Four calls for the main fans give two messages: one when the link is lost, one when it
    // returns. The repeated call in between stays silent but keeps the full duty.
    EXPECT_EQ(control_.calculateHsmbPwm(), 192);
    EXPECT_EQ(control_.calculateHsmbPwm(), 192);
    // The trays follow their own temperature only.
    EXPECT_EQ(control_.calculatePsu1Pwm(), 64);
    boards_.communicationGood = true;
    EXPECT_EQ(control_.calculateHsmbPwm(), 48);
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "Forcing maximum fan drive due to error with board communication",
                              "Releasing maximum fan drive, board communication is restored"}));
    // These messages concern the control as a whole and have code 0, where a measurement's log
    // carries its own number. Forcing is logged as a Warning and releasing as a Notice.
    for (const RecordingLog::Entry& entry : log_.entries()) {
        EXPECT_EQ(entry.code, 0u);
    }
    EXPECT_EQ(log_.entries()[0].level, Log::Warning);
    EXPECT_EQ(log_.entries()[1].level, Log::Notice);
}

}  // namespace
