#include "health/PowerDrawer.h"

#include "runtime/hw/Platform.h"

PowerDrawer::PowerDrawer(Id id) : id_(id) {}

// The handlers are gone by now: their owners removed them.
PowerDrawer::~PowerDrawer() = default;

int PowerDrawer::init()
{
    int opened = -1;
    I2cBus* bus = bxr::Platform::get().i2cBus(kBusPath, &opened);
    const int bound = init(bus);
    return bound != 0 ? bound : opened;
}

int PowerDrawer::init(I2cBus* bus)
{
    if (bus == nullptr) {
        return -1;
    }
    // Speed 0: the EEPROM's default.
    eeprom_ = std::make_unique<Eeprom24xx>(bus, id_, Eeprom24xx::type24xx512, 0);
    uid_ = std::make_unique<ZarnPowerDrawerUid>(Uid2::Uid(eeprom_.get()));
    return 0;
}

void PowerDrawer::tick()
{
    uint8_t firstByte = 0;
    const bool answered = eeprom_ && !eeprom_->read(0, &firstByte, 1).hasError();
    const State state = answered ? present : notPresent;
    if (state == state_) {
        return;
    }
    state_ = state;
    if (uid_) {
        // A fresh record: nothing cached of the drawer that was there before.
        *uid_ = ZarnPowerDrawerUid(Uid2::Uid(eeprom_.get()));
    }
    stateChanged(id_, state);
}
