// The measurement classes: generated names, value texts, the limit
// evaluation with hysteresis and its transition logs, the status levels
// and the read-only property that shows a measurement.
#include "health/AnalogMeasurement.h"
#include "health/AnalogMeasurementAccessInterface.h"
#include "health/HealthLog.h"
#include "health/PropertyMeasurement.h"
#include "health/StatusMeasurement.h"
#include "health/ZarnAnalogMeasurement.h"
#include "health/ZarnStatusMeasurement.h"
#include "objecttree/RecordingLog.h"
#include "runtime/Mutex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Hands out one settable reading per measurement index.
class Readings : public AnalogMeasurementAccessInterface
{
public:
    // The index is not checked, so a measurement built on this source needs an index from 0 to 7.
    float getMeasurement(unsigned int index) override { return values[index]; }
    unsigned int getMeasurementCount() override { return 8; }
    // The transition logs carry this name as their tag, which is where the HSMB expected of a log
    // entry comes from.
    const char* getMeasurementGroupName() override { return "HSMB"; }
    // Every reading starts at 0, so a measurement whose handler runs before a test sets its value
    // sees 0 and is judged on it.
    float values[8] = {};
};

// SetUp installs log_ as the target of the health log and TearDown takes it out again. TearDown
// runs before the members are destroyed, so the health log never keeps a pointer to a dead
// RecordingLog between tests.
class MeasurementTest : public ::testing::Test
{
protected:
    void SetUp() override { HealthLog::set(&log_); }
    void TearDown() override { HealthLog::set(nullptr); }

    static std::string nameOf(const Measurement& m)
    {
        char name[Measurement::kNameSize];
        m.printMeasurementPropertyName(name, sizeof name);
        return name;
    }
    static std::string textOf(const Measurement& m)
    {
        // One more than the property's value length, to leave room for the terminating zero.
        char text[PropertyMeasurement::kValueLength + 1];
        m.printMeasurementProperty(text, sizeof text);
        return text;
    }
    // Stores the value under the measurement's own index and runs its handler once, so one call
    // stands for one measuring cycle. It works only for measurements built on readings_; one with
    // another source would not see the value.
    void read(AnalogMeasurement& m, float value)
    {
        readings_.values[m.getMeasurementIndex()] = value;
        m.handler();
    }

    RecordingLog log_;
    Readings readings_;
};

// Six voltages in a chain, as the motherboard node chains them.
struct Chain
{
    explicit Chain(AnalogMeasurementAccessInterface* access)
    {
        // The position in this table is also the reading's index and the rail's number in its
        // name: 12.0f at position 5 becomes Voltage5_12V0.
        const float nominals[] = {1.05f, 1.2f, 1.5f, 3.3f, 5.0f, 12.0f};
        for (unsigned int i = 0; i < 6; ++i) {
            // All six rails share the limits of a 12 V rail, warning 11.5 to 12.6 and error 11 to
            // 13, with no hysteresis. Only the last rail has a nominal voltage that fits them, so
            // the tests that feed readings use rails[5]; the others serve for names and links.
            rails.emplace_back(new ZarnAnalogMeasurement(Measurement::Voltage, access, i,
                                                         nominals[i], 11.5f, 12.6f, 11.0f, 13.0f,
                                                         0.0f, nullptr));
            // Each rail is appended to the one before it, because a measurement takes a single
            // next one and refuses a second.
            if (i > 0) {
                rails[i - 1]->appendNewMeasurement(rails[i].get());
            }
        }
    }
    // The chain links the measurements by address. Holding them by pointer keeps those addresses
    // valid when the vector grows and moves its elements.
    std::vector<std::unique_ptr<ZarnAnalogMeasurement>> rails;
};

TEST_F(MeasurementTest, NamesComeFromTypeGroupAndNominalVoltage)
{
    Chain chain(&readings_);
    // 1.05f is stored as about 1.04999995, so rounding to one decimal gives 1.0 and not 1.1. The
    // decimal point is written as V, hence 1V0.
    EXPECT_EQ(nameOf(*chain.rails[0]), "Voltage0_1V0");  // 1.05 in single precision
    EXPECT_EQ(nameOf(*chain.rails[2]), "Voltage2_1V5");
    EXPECT_EQ(nameOf(*chain.rails[3]), "Voltage3_3V3");
    EXPECT_EQ(nameOf(*chain.rails[5]), "Voltage5_12V0");

    ZarnAnalogMeasurement first(Measurement::Voltage, &readings_, 0, 1.5f, 0, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(nameOf(first), "Voltage0_1V5");
    ZarnAnalogMeasurement temperature(Measurement::Temperature, &readings_, 1, 55, 0, 75, 0, 85, 0,
                                      nullptr);
    ZarnAnalogMeasurement fan(Measurement::FanSpeed, &readings_, 2, 0, 10, 65535, 0, 65535, 0,
                              nullptr);
    ZarnAnalogMeasurement second(Measurement::Temperature, &readings_, 3, 55, 0, 75, 0, 85, 0,
                                 nullptr);
    // The chain is voltage, temperature, fan, temperature. The number in a name counts earlier
    // measurements of the same type and not the position in the chain: the last one is fourth in
    // the chain but the second temperature, so it becomes Temperature1.
    first.appendNewMeasurement(&temperature);
    temperature.appendNewMeasurement(&fan);
    fan.appendNewMeasurement(&second);
    EXPECT_EQ(nameOf(temperature), "Temperature0");
    EXPECT_EQ(nameOf(fan), "FanSpeed0");
    EXPECT_EQ(nameOf(second), "Temperature1");

    // A given identifier replaces the whole generated name, including the number and the voltage.
    ZarnAnalogMeasurement fixed(Measurement::Voltage, &readings_, 4, 12, 0, 0, 0, 0, 0, "Rail");
    EXPECT_EQ(nameOf(fixed), "Rail");
}

TEST_F(MeasurementTest, AppendingToAMeasurementThatHasANextOneChangesNothing)
{
    Chain chain(&readings_);
    ZarnAnalogMeasurement extra(Measurement::Voltage, &readings_, 6, 48, 0, 0, 0, 0, 0, nullptr);
    // rails[0] already leads to rails[1]. The refused append must leave both sides alone: the old
    // link stays, and extra gets neither a next one nor a new number.
    EXPECT_FALSE(chain.rails[0]->appendNewMeasurement(&extra));
    EXPECT_EQ(chain.rails[0]->getNextMeasurement(), chain.rails[1].get());
    EXPECT_FALSE(extra.hasNextMeasurement());
    EXPECT_EQ(extra.getGroupId(), 0);
    // The last rail is free, so this append succeeds and gives extra the number after Voltage0 to
    // Voltage5.
    EXPECT_TRUE(chain.rails[5]->appendNewMeasurement(&extra));
    EXPECT_EQ(extra.getGroupId(), 6);
}

TEST_F(MeasurementTest, ValueTextShowsValueLimitsAndExtremes)
{
    ZarnAnalogMeasurement rail(Measurement::Voltage, &readings_, 0, 12, 11.5f, 12.6f, 11, 13, 0,
                               nullptr);
    // Without a reading the value is 0. The 31 characters compared are the value with its unit and
    // then warning low, warning high, error low and error high.
    EXPECT_EQ(textOf(rail).substr(0, 31), "0.00 V;11.50;12.60;11.00;13.00;");
    // The extremes start reversed, the low at the largest float and the high at the most negative
    // one, so that the first reading replaces both. The text shows the low before the high.
    EXPECT_NE(textOf(rail).find(";340282346638528859811704183484516925440.00;-3402823"),
              std::string::npos);
    read(rail, 11.98f);
    read(rail, 12.10f);
    read(rail, 12.03f);
    // The value is the last reading, while the extremes keep the smallest, 11.98, and the largest,
    // 12.10, of all three.
    EXPECT_EQ(textOf(rail), "12.03 V;11.50;12.60;11.00;13.00;11.98;12.10");
    ZarnAnalogMeasurement fan(Measurement::FanSpeed, &readings_, 1, 0, 10, 65535, 0, 65535, 0,
                              nullptr);
    read(fan, 2000);
    EXPECT_EQ(textOf(fan), "2000.00 RPM;10.00;65535.00;0.00;65535.00;2000.00;2000.00");
}

TEST_F(MeasurementTest, ChangedFlagNeedsAMoveOfAHundredth)
{
    ZarnAnalogMeasurement rail(Measurement::Voltage, &readings_, 0, 12, 0, 100, 0, 100, 0, nullptr);
    read(rail, 12.0f);
    EXPECT_TRUE(rail.getChangedFlag());
    // A move of 0.009 stays under the hundredth and clears the flag set by the first reading. The
    // next one, 12.02, is 0.011 further and sets it again.
    read(rail, 12.009f);
    EXPECT_FALSE(rail.getChangedFlag());
    read(rail, 12.02f);
    EXPECT_TRUE(rail.getChangedFlag());
}

TEST_F(MeasurementTest, HysteresisDelaysTheWarningBothWays)
{
    // The controller module's temperature: warning 0-65, error 0-70, 2 degrees.
    ZarnAnalogMeasurement soc(Measurement::Temperature, &readings_, 0, 40, 0, 65, 0, 70, 2,
                              nullptr);
    // All steps run on one measurement, so each result depends on the state the step before left.
    // Coming from below, the warning needs 65 + 2 = 67 and ends only under 65 - 2 = 63, so 63.5
    // keeps it and 62.9 ends it. The error likewise starts at 72 and holds at 69, until 67.9 falls
    // under 68. The two flags exclude each other: at 72 the warning goes off as the error comes
    // on.
    const struct
    {
        float value;
        bool warning;
        bool error;
    } steps[] = {{50, false, false},    {66, false, false}, {67, true, false}, {63.5f, true, false},
                 {62.9f, false, false}, {71, true, false},  {72, false, true}, {69, false, true},
                 {67.9f, true, false},  {50, false, false}};
    for (const auto& step : steps) {
        read(soc, step.value);
        EXPECT_EQ(soc.isWarningActive(), step.warning) << step.value;
        EXPECT_EQ(soc.isErrorActive(), step.error) << step.value;
    }
}

TEST_F(MeasurementTest, LeavingTheErrorBandIntoTheWarningBandLogsOnceAtWarning)
{
    Chain chain(&readings_);
    ZarnAnalogMeasurement& rail = *chain.rails[5];
    // Reaching the limit is enough: 13.0 equals the error high. With a hysteresis of 0, 12.99
    // already leaves the error, but it is still above the warning high of 12.6. That step gives
    // one entry at Warning, without a separate Notice for the error's end.
    read(rail, 13.0f);
    EXPECT_TRUE(rail.isErrorActive());
    read(rail, 12.99f);
    EXPECT_FALSE(rail.isErrorActive());
    EXPECT_TRUE(rail.isWarningActive());
    const std::vector<RecordingLog::Entry> entries = log_.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, Log::Error);
    EXPECT_EQ(entries[0].text, "Voltage5_12V0,13.00");
    EXPECT_EQ(entries[1].level, Log::Warning);
    EXPECT_EQ(entries[1].text, "Voltage5_12V0,12.99");
}

TEST_F(MeasurementTest, TransitionsLogTheirGroupTagAndCode)
{
    Chain chain(&readings_);
    ZarnAnalogMeasurement& rail = *chain.rails[5];
    // Four readings give two entries. 12.01 is inside all limits and changes no state, the second
    // 13.05 finds the error already active, and only entering the error and returning to normal
    // are logged, the return as a Notice.
    read(rail, 12.01f);
    read(rail, 13.05f);
    read(rail, 13.05f);
    read(rail, 11.98f);
    const std::vector<RecordingLog::Entry> entries = log_.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, Log::Error);
    EXPECT_EQ(entries[0].tag, "HSMB");
    EXPECT_EQ(entries[0].code, 5u);
    EXPECT_EQ(entries[0].text, "Voltage5_12V0,13.05");
    EXPECT_EQ(entries[1].level, Log::Notice);
    EXPECT_EQ(entries[1].text, "Voltage5_12V0,11.98");
}

TEST_F(MeasurementTest, LogMessagesKeepTo39CharactersAndCountSpeeds)
{
    // Fan speeds appear in the log as whole numbers, unlike the two decimals of a voltage. The
    // lower error limit is 0, so a reading of 0 is an error, while 2000 lies inside every limit.
    ZarnAnalogMeasurement fan(Measurement::FanSpeed, &readings_, 0, 0, 10, 65535, 0, 65535, 0,
                              nullptr);
    read(fan, 0.0f);  // a fan that cannot be read
    read(fan, 2000.0f);
    read(fan, INFINITY);  // a tachometer count of 0
    fan.setIdentifier("AVeryLongIdentifierOfSomeModuleOrOther");
    read(fan, 2000.0f);
    const std::vector<RecordingLog::Entry> entries = log_.entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].text, "FanSpeed0,0");
    EXPECT_EQ(entries[0].level, Log::Error);
    EXPECT_EQ(entries[1].text, "FanSpeed0,2000");
    // Infinity is above the upper limits and so an error. It is shown as the largest 32-bit
    // unsigned number, since it has no integer value of its own.
    EXPECT_EQ(entries[2].text, "FanSpeed0,4294967295");
    EXPECT_EQ(entries[3].text.size(), 39u);
    // The identifier has 38 characters; with the comma and 2000 the message would need 43. It
    // keeps 39, and the last of them is a full stop where the comma would have been.
    EXPECT_EQ(entries[3].text, "AVeryLongIdentifierOfSomeModuleOrOther.");
}

TEST_F(MeasurementTest, NanChangesNoFlagAndNoExtreme)
{
    ZarnAnalogMeasurement soc(Measurement::Temperature, &readings_, 0, 40, 0, 65, 0, 70, 2,
                              nullptr);
    read(soc, 80.0f);
    ASSERT_TRUE(soc.isErrorActive());
    // Every comparison with NaN is false, so the reading neither sets nor clears a limit state:
    // the error from 80 stays, and so does the high of 80. Only the shown value becomes nan.
    read(soc, NAN);
    EXPECT_TRUE(soc.isErrorActive());
    EXPECT_FALSE(soc.getChangedFlag());
    EXPECT_EQ(soc.getAllTimeHigh(), 80.0f);
    EXPECT_EQ(textOf(soc).substr(0, 5), "nan C");
    read(soc, 40.0f);
    // From 80 to 40 would be a change, but the value before this one is NaN and the difference to
    // it is NaN too, which never reaches a hundredth. The limits are judged on the new value
    // alone, so the error does end here.
    EXPECT_FALSE(soc.getChangedFlag());
    EXPECT_FALSE(soc.isErrorActive());
}

TEST_F(MeasurementTest, AnAlertTimeoutDelaysATransitionByItsCount)
{
    ZarnAnalogMeasurement soc(Measurement::Temperature, &readings_, 0, 40, 0, 65, 0, 70, 0,
                              nullptr);
    // With a count of 2, the first two readings of 66 are held back although they are above the
    // warning high of 65; the third one switches the warning on.
    soc.setAlertTimeout(2);
    read(soc, 66);
    read(soc, 66);
    EXPECT_FALSE(soc.isWarningActive());
    read(soc, 66);
    EXPECT_TRUE(soc.isWarningActive());
}

TEST_F(MeasurementTest, StatusLevelsWrapAroundTheirCount)
{
    ZarnStatusMeasurement state("TemperatureState", ZarnStatusMeasurement::kStandardLevelCount,
                                ZarnStatusMeasurement::standardLevels);
    EXPECT_EQ(textOf(state), "OK");
    // There are three levels, so 5 wraps to 5 - 3 = 2, which is Error. Setting 2 afterwards is
    // therefore the same level and clears the changed flag.
    state.setValue(5);
    EXPECT_EQ(textOf(state), "Error");
    EXPECT_TRUE(state.getChangedFlag());
    state.setValue(2);
    EXPECT_FALSE(state.getChangedFlag());
    state.setValue(1, true, false);
    EXPECT_EQ(textOf(state), "Warning");
    EXPECT_TRUE(state.isWarningActive());
    EXPECT_EQ(nameOf(state), "TemperatureState");

    ZarnStatusMeasurement share(nullptr, 2, ZarnStatusMeasurement::custom1Levels);
    // With two levels, 2 wraps to 0, and the first text of this table is true. The missing name is
    // replaced by a generated one, Status0.
    share.setValue(2);
    EXPECT_EQ(textOf(share), "true");
    EXPECT_EQ(nameOf(share), "Status0");
    ZarnStatusMeasurement drawer("PowerDrawerState", ZarnStatusMeasurement::kCustom2LevelCount,
                                 ZarnStatusMeasurement::custom2Levels);
    drawer.setValue(3);
    EXPECT_EQ(textOf(drawer), "Not present");
}

TEST_F(MeasurementTest, TwoValuedStatusShowsItsReferences)
{
    // bound reads this byte through the pointer, so a change here shows without a setValue. own
    // gets a null pointer and keeps its value itself.
    unsigned char outside = 1;
    StatusMeasurement bound(&outside, "Fan", true, false, true, false);
    StatusMeasurement own(nullptr, "Door", false, false, false, false);
    EXPECT_EQ(textOf(bound), "true [false][false]");
    // Without references the brackets remain, but empty.
    EXPECT_EQ(textOf(own), "false [][]");
    // Any value other than 0 reads as true.
    own.setValue(7);
    EXPECT_EQ(textOf(own), "true [][]");
    bound.appendNewMeasurement(&own);
    EXPECT_EQ(nameOf(own), "Status1_Door");
    // Asking also resets the answer: the first call reports true, the second false, until the
    // value behind the pointer changes.
    EXPECT_TRUE(bound.needsInvalidate());
    EXPECT_FALSE(bound.needsInvalidate());
    outside = 0;
    EXPECT_TRUE(bound.needsInvalidate());
}

TEST_F(MeasurementTest, PropertyShowsTheMeasurementAndRefusesEverySet)
{
    Mutex lock;
    ZarnAnalogMeasurement rail(Measurement::Voltage, &readings_, 0, 12, 11.5f, 12.6f, 11, 13, 0,
                               nullptr);
    // The property refers to the measurement and does not copy it, so a reading taken later
    // appears in its text. Both the measurement and the lock are declared first and so outlive it.
    PropertyMeasurement property(&rail, &lock);
    EXPECT_STREQ(property.getName(), "Voltage0_12V0");
    EXPECT_TRUE(property.isReadOnly());
    EXPECT_STREQ(property.getManual(), PropertyMeasurement::kManual);
    read(rail, 12.01f);
    char text[PropertyMeasurement::kValueLength + 1];
    ASSERT_EQ(property.writeValueToString(text, sizeof text), BX3_OK);
    EXPECT_STREQ(text, "12.01 V;11.50;12.60;11.00;13.00;12.01;12.01");
    EXPECT_EQ(property.readValueFromString("1", 2), BX3_ACCESS_DENIED);
    EXPECT_EQ(property.getMeasurement(), &rail);
    // Room for five characters and the terminator. A text that does not fit is cut and still
    // returns BX3_OK, so a caller cannot tell from the result that something is missing.
    char small[6];
    ASSERT_EQ(property.writeValueToString(small, sizeof small), BX3_OK);
    EXPECT_STREQ(small, "12.01");
}

}  // namespace
