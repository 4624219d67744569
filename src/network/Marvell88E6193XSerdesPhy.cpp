/*
 * Drives one SerDes lane through a clause-45 accessor, with the port number as the device of each
 * access. Power-up and the lane workaround go through modifyC45, a read-modify-write, while the
 * power-down query is a single read. The other overrides answer notSupported() without reaching
 * the hardware.
 */
#include "network/Marvell88E6193XSerdesPhy.h"

#include "network/SmiIndirectAccessorC45.h"

namespace {

constexpr uint16_t kSerdesControl = 0x1000;
constexpr uint16_t kLaneControl = 0xF002;
constexpr uint16_t kLaneWorkaround = 0xF074;
constexpr uint16_t kPowerDownBit = 0x0800;
constexpr uint16_t kLaneEnable = 0x8000;
constexpr uint16_t kLaneHold = 0x0020;
constexpr uint16_t kWorkaroundBit = 0x4000;

}  // namespace

// The base's own interface stays unused: every access of this lane is a
// clause-45 one.
Marvell88E6193XSerdesPhy::Marvell88E6193XSerdesPhy(SmiIndirectAccessorC45* accessor, uint8_t port)
    : BasicEthernetPhy(nullptr, 0, 0, false), accessor_(accessor), port_(port)
{}

Marvell88E6193XSerdesPhy::~Marvell88E6193XSerdesPhy() = default;

// Drops the clear bits first and ORs the set bits afterwards, so a bit present in both masks ends
// up set. A failed read skips the write, which leaves the register as it was; kAccessFailed is
// then added to the accessor's own error.
ErrorCode Marvell88E6193XSerdesPhy::modifyC45(uint16_t registerAddress, uint16_t clear,
                                              uint16_t set)
{
    uint16_t value = 0;
    ErrorCode result = accessor_->readC45(port_, registerAddress, &value);
    if (!result.hasError()) {
        result = accessor_->writeC45(port_, registerAddress,
                                     static_cast<uint16_t>((value & ~clear) | set));
    }
    if (result.hasError()) {
        result.addError(kAccessFailed);
    }
    return result;
}

// Lane control comes first: 0x0020 is cleared and 0x8000 set, so 0x0020 becomes 0x8000. Only if
// that succeeded is the power-down bit cleared, for example 0x1840 to 0x1040. A failure in the
// second step leaves lane control already changed.
ErrorCode Marvell88E6193XSerdesPhy::setPowerDown(bool on)
{
    if (on) {
        return notSupported();
    }
    ErrorCode result = modifyC45(kLaneControl, kLaneHold, kLaneEnable);
    if (!result.hasError()) {
        result = modifyC45(kSerdesControl, kPowerDownBit, 0);
    }
    return result;
}

ErrorCode Marvell88E6193XSerdesPhy::getPowerDown(bool* on)
{
    if (on == nullptr) {
        return notSupported();
    }
    uint16_t value = 0;
    ErrorCode result = accessor_->readC45(port_, kSerdesControl, &value);
    if (result.hasError()) {
        return result.addError(kAccessFailed);
    }
    *on = (value & kPowerDownBit) != 0;
    return result;
}

// The clear mask is 0, so the other bits are written back as read, and calling it again changes
// nothing more.
ErrorCode Marvell88E6193XSerdesPhy::setWorkaround()
{
    return modifyC45(kLaneWorkaround, 0, kWorkaroundBit);
}

ErrorCode Marvell88E6193XSerdesPhy::updateLinkStatus()
{
    return notSupported();
}

ErrorCode Marvell88E6193XSerdesPhy::reset()
{
    return notSupported();
}

ErrorCode Marvell88E6193XSerdesPhy::setPhyMode(bool, bool, uint16_t)
{
    return notSupported();
}

ErrorCode Marvell88E6193XSerdesPhy::setTestMode(TestMode)
{
    return notSupported();
}

ErrorCode Marvell88E6193XSerdesPhy::getTestMode(uint8_t*)
{
    return notSupported();
}

ErrorCode Marvell88E6193XSerdesPhy::getIdentifier(uint32_t*)
{
    return notSupported();
}
