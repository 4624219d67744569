/*
 * Tests a boolean property that is backed by a GPIO pin, with a fake pin in place of the hardware.
 * Reads go to the pin each time and sets drive it each time, so no copy in the property can go
 * stale. An inverted property swaps the level in both directions. A pin error comes back as
 * BX3_INTERNAL_ERROR.
 */
#include "app/GpioProperty.h"

#include "runtime/hw/Gpio.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A pin that remembers its level and can be made to fail.
class FakePin : public Gpio
{
public:
    ErrorCode configureInput() override { return ErrorCode::ok; }
    ErrorCode configureOutput(bool value) override { return drive(value); }
    ErrorCode getDirection(Direction_t* direction) override
    {
        *direction = output;
        return ErrorCode::ok;
    }
    ErrorCode getState(bool* value) override
    {
        // Returns before the value is touched; the failure test relies on this to see that the
        // caller's variable stays as it was.
        if (failing) {
            return ErrorCode(1);
        }
        *value = level;
        return ErrorCode::ok;
    }
    ErrorCode getOutputState(bool* value) override { return getState(value); }
    ErrorCode set() override { return drive(true); }
    ErrorCode clear() override { return drive(false); }

    ErrorCode drive(bool value)
    {
        if (failing) {
            return ErrorCode(1);
        }
        level = value;
        // Counts successful drives only: a failing pin returns above, with level and count
        // unchanged.
        ++drives;
        return ErrorCode::ok;
    }

    bool level = false;
    bool failing = false;
    int drives = 0;
};

std::string text(GpioProperty& property)
{
    std::string value;
    EXPECT_EQ(property.getValueText(value), BX3_OK);
    return value;
}

TEST(GpioPropertyTest, FollowsThePinInBothDirections)
{
    struct Case
    {
        unsigned int direction;
        const char* set;
        bool pinLevel;
        const char* shown;
    };
    // Inverted, "TRUE" drives the pin low and the low pin reads back as "true". Case does not
    // matter on input, "0" is taken as false, and the shown text is one of the two lower-case
    // words.
    const Case cases[] = {
        {GpioProperty::kNormal, "true", true, "true"},
        {GpioProperty::kNormal, "0", false, "false"},
        {GpioProperty::kInverted, "TRUE", false, "true"},
        {GpioProperty::kInverted, "false", true, "false"},
    };
    for (const Case& c : cases) {
        auto pin = std::make_shared<FakePin>();
        // Starts at the opposite level, so the expected one can only come from the set.
        pin->level = !c.pinLevel;
        GpioProperty property(pin, "BootRs", c.direction);
        EXPECT_EQ(property.readValueFromString(c.set, 8), BX3_OK) << c.set;
        EXPECT_EQ(pin->level, c.pinLevel) << c.set;
        EXPECT_EQ(text(property), c.shown) << c.set;
    }
}

TEST(GpioPropertyTest, ReadsThePinNotACopy)
{
    auto pin = std::make_shared<FakePin>();
    // Without a direction the property acts as kNormal: a low pin reads "false".
    GpioProperty property(pin, "PowerEnable");
    EXPECT_EQ(text(property), "false");
    pin->level = true;  // changed behind the property's back
    EXPECT_EQ(text(property), "true");
    EXPECT_STREQ(property.getManual(), "[true|false] Sets the gpio low or high.");
}

TEST(GpioPropertyTest, DrivesThePinOnEverySet)
{
    auto pin = std::make_shared<FakePin>();
    GpioProperty property(pin, "BootEth");
    EXPECT_EQ(property.setValue(true), BX3_OK);
    EXPECT_EQ(property.setValue(true), BX3_OK);
    // The second set changes nothing on the pin but must still reach it.
    EXPECT_EQ(pin->drives, 2);
}

TEST(GpioPropertyTest, AFailingPinIsAnInternalError)
{
    auto pin = std::make_shared<FakePin>();
    GpioProperty property(pin, "BootRs");
    pin->failing = true;
    // The pin is low, so a value written despite the error would turn this to false.
    bool value = true;
    EXPECT_EQ(property.getValue(&value), BX3_INTERNAL_ERROR);
    EXPECT_TRUE(value);  // left alone
    EXPECT_EQ(property.setValue(false), BX3_INTERNAL_ERROR);
    EXPECT_EQ(property.readValueFromString("1", 2), BX3_INTERNAL_ERROR);
    char buffer[16];
    EXPECT_EQ(property.writeValueToString(buffer, sizeof(buffer)), BX3_INTERNAL_ERROR);
    // Bad text is refused before the pin is asked.
    pin->failing = false;
    EXPECT_EQ(property.readValueFromString("on", 3), BX3_INVALID_VALUE);
    // Still 0: neither the failed sets nor the refused text moved the pin.
    EXPECT_EQ(pin->drives, 0);
}

}  // namespace
