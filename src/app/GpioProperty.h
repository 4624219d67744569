#pragma once

#include "objecttree/PropertyBool.h"

#include <memory>

class Gpio;

// A flag bound to one pin: reading samples the pin, writing drives it. No
// copy of the value is kept, so the property never disagrees with the pin.
class GpioProperty : public PropertyBool
{
public:
    enum Direction : unsigned int {
        kNormal = 0,    // the value is the pin level
        kInverted = 1,  // the value is the inverse of the pin level
    };

    static constexpr const char* kDefaultManual = "[true|false] Sets the gpio low or high.";

    GpioProperty(std::shared_ptr<Gpio> pin, const char* name, unsigned int direction = kNormal,
                 const char* manual = kDefaultManual);
    ~GpioProperty() override;

    // 10 when the pin reports an error; the output is then left alone.
    [[nodiscard]] Bx3ErrorCodes_t getValue(bool* value) override;
    // Drives the pin on every call, also with an unchanged value.
    [[nodiscard]] Bx3ErrorCodes_t setValue(bool value) override;
    using PropertyBool::getValue;

private:
    std::shared_ptr<Gpio> pin_;
    bool inverted_;
};
