#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyBool.h"
#include "objecttree/PropertyDatabaseContainer.h"
#include "objecttree/PropertyLimitedInteger.h"
#include "runtime/TimerService.h"

#include <cstdint>
#include <memory>
#include <vector>

// What the two FANCONTROL nodes share: the persisted switch
// AutoFanControlDisabled and one persisted duty "Fan<n>Pwm" (0-255) per
// fan, and a tick every second on the "TimerService" thread from init on.
// In automatic mode the tick shows and saves the duties it applies (a
// database write only when a duty changes), so switching automatic control
// off keeps the fans where they were. A controller may switch it off while
// a tick computes: a duty it sets afterwards is never overwritten.
class ZarnFanControlNode : public Bx3Node, public TimerService::CallbackInterface
{
public:
    static constexpr unsigned int kTickPeriodMs = 1000;
    static constexpr const char* kFanManual =
        "[<fan_speed>] Sets the fan speed. Valid values are from 0 to 255.";

    ~ZarnFanControlNode() override;

    // Loads the persisted values (a missing or unloadable one becomes its
    // default and is saved), then starts the ticks.
    void init();

    bool isAutoFanControlDisabled() { return autoFanControlDisabled_->getValue(); }
    uint8_t getFanPwm(unsigned int fan);

protected:
    // The service is the process's when null.
    ZarnFanControlNode(unsigned int fanCount, uint8_t defaultPwm, TimerService* timerService);
    // Shows and saves a duty the automatic control applies; false, and the
    // value stays, when automatic control is off by now. The switch is read
    // under the fan property's lock, which a controller's SET of that fan
    // holds too: a duty set after the switch went off lands after this.
    bool showFanPwm(unsigned int fan, uint8_t duty);

private:
    using FanPwm = PropertyDatabaseContainer<PropertyLimitedInteger>;

    uint8_t defaultPwm_;
    TimerService* timerService_;
    std::shared_ptr<PropertyDatabaseContainer<PropertyBool>> autoFanControlDisabled_;
    std::vector<std::shared_ptr<FanPwm>> fans_;
};
