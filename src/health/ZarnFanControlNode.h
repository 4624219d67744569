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
    // Takes note of the controllers' changes to the fans so far, then
    // answers whether automatic control is on. A tick starts with it.
    bool beginAutomaticTick();
    // Shows and saves a duty the automatic control applies; false, and the
    // value stays, when a controller set this fan since the tick began or
    // the property refused the duty.
    // Checked under the property's lock, which a controller's SET holds too,
    // so a duty set after automatic control went off is never overwritten;
    // fans it did not touch take the tick's duty as the last automatic one.
    bool showFanPwm(unsigned int fan, uint8_t duty);

private:
    // A duty that counts the values controllers set (SET goes through the
    // text form; loads and the tick's own changes do not count).
    class FanPwm : public PropertyDatabaseContainer<PropertyLimitedInteger>
    {
    public:
        FanPwm(const char* name, int minimum, int maximum)
            : PropertyDatabaseContainer<PropertyLimitedInteger>(name, minimum, maximum)
        {}
        Bx3ErrorCodes_t readValueFromString(const char* text, unsigned int length) override;
        // The caller holds the property lock.
        unsigned int getSetCount() const { return setCount_; }

    private:
        // Guarded by the property lock.
        unsigned int setCount_ = 0;
    };

    uint8_t defaultPwm_;
    TimerService* timerService_;
    std::shared_ptr<PropertyDatabaseContainer<PropertyBool>> autoFanControlDisabled_;
    std::vector<std::shared_ptr<FanPwm>> fans_;
    // The set counts when the current tick began; the tick thread's own.
    std::vector<unsigned int> tickSetCounts_;
};
