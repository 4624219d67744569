#pragma once

#include "health/ZarnPowerDrawerUid.h"
#include "runtime/DelegatedEvent.h"
#include "runtime/TimerService.h"
#include "runtime/hw/Eeprom24xx.h"

#include <cstdint>
#include <memory>

class I2cBus;

// One power drawer, taken as present while the EEPROM of its identity record
// answers. tick() polls one byte and fires stateChanged on every change of
// presence, on the polling thread.
//
// The drawer reads its EEPROM on the platform's one "/dev/i2c-2" bus object
// (or the bus it is given), so the bus lock covers the monitors and the
// EEPROMs alike. At every change of presence the record's cached validity
// is dropped: a drawer swapped for another, or mended, is judged afresh.
class PowerDrawer : public TimerService::CallbackInterface
{
public:
    // The EEPROM's 8-bit bus address.
    enum Id : uint8_t { drawer1 = 164, drawer2 = 166 };
    enum State : uint8_t { present = 0, notPresent = 1 };

    static constexpr const char* kBusPath = "/dev/i2c-2";
    static constexpr unsigned int kPollPeriodMs = 3000;

    // Handlers are not owned; each removes itself before it dies.
    DelegatedEvent<void(Id, State)> stateChanged;

    // Nothing is opened or read.
    explicit PowerDrawer(Id id);
    ~PowerDrawer() override;
    PowerDrawer(const PowerDrawer&) = delete;
    PowerDrawer& operator=(const PowerDrawer&) = delete;

    // On the platform's bus: 0, or -1 when its node could not be opened (the
    // drawer then reads as not present until the bus opens).
    int init();
    // On the given bus (not owned, it outlives the drawer); -1 for none.
    int init(I2cBus* bus);

    void tick() override;

    Id getId() const { return id_; }
    State getState() const { return state_; }
    // Null before init.
    const ZarnPowerDrawerUid* getZarnPowerDrawerUid() const { return uid_.get(); }

private:
    Id id_;
    State state_ = notPresent;
    std::unique_ptr<Eeprom24xx> eeprom_;
    std::unique_ptr<ZarnPowerDrawerUid> uid_;
};
