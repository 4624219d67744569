/*
 * Drives a PHY by reading and writing its 16-bit management registers over the SMI interface. All
 * register access goes through readRegister() and writeRegister(), which add the error code, and
 * modifyRegister() builds on both to change single bits. Settings go straight to the registers,
 * whereas the link state is kept in status_: updateLinkStatus() or takeResolvedStatus() refreshes
 * it and getLinkStatus() hands out that copy, so it is as old as the last refresh.
 */
#include "network/BasicEthernetPhy.h"

namespace {

constexpr uint16_t kLinkStatus = 0x0004;
// The forced speed is coded in two separate control bits: neither set means 10, kSpeedLsb 100 and
// kSpeedMsb 1000.
constexpr uint16_t kSpeedLsb = 0x2000;
constexpr uint16_t kAutonegotiation = 0x1000;
constexpr uint16_t kFullDuplex = 0x0100;
constexpr uint16_t kSpeedMsb = 0x0040;
// Three bits, 13 to 15, of the gigabit control register.
constexpr uint16_t kTestModeMask = 0xE000;
constexpr unsigned kTestModeShift = 13;
constexpr unsigned kHighestTestMode = 4;

}  // namespace

// The maximum is rounded to one of the three speeds, as setPhyMode() does with its argument, so
// that the two can be compared directly.
BasicEthernetPhy::BasicEthernetPhy(SmiInterface* smi, uint8_t phyAddress, uint16_t maxSpeed,
                                   bool resetOnModeChange)
    : smi_(smi),
      phyAddress_(phyAddress),
      maxSpeed_(getValidSpeedValue(maxSpeed)),
      resetOnModeChange_(resetOnModeChange)
{}

BasicEthernetPhy::~BasicEthernetPhy() = default;

uint16_t BasicEthernetPhy::getValidSpeedValue(uint16_t speed)
{
    if (speed >= 1000) {
        return 1000;
    }
    return speed < 100 ? 10 : 100;
}

ErrorCode BasicEthernetPhy::readRegister(uint8_t registerAddress, uint16_t* value)
{
    ErrorCode result = smi_->read(phyAddress_, registerAddress, value);
    if (result.hasError()) {
        result.addError(kAccessFailed);
    }
    return result;
}

ErrorCode BasicEthernetPhy::writeRegister(uint8_t registerAddress, uint16_t value)
{
    ErrorCode result = smi_->write(phyAddress_, registerAddress, value);
    if (result.hasError()) {
        result.addError(kAccessFailed);
    }
    return result;
}

ErrorCode BasicEthernetPhy::modifyRegister(uint8_t registerAddress, uint16_t mask, uint16_t bits)
{
    uint16_t value = 0;
    ErrorCode result = readRegister(registerAddress, &value);
    if (result.hasError()) {
        return result;
    }
    // Bits outside the mask keep the value just read, even if they are set in bits. With 0x1100
    // read and mask and bits both 0x0800, 0x1900 is written.
    return writeRegister(registerAddress, static_cast<uint16_t>((value & ~mask) | (bits & mask)));
}

ErrorCode BasicEthernetPhy::updateLinkStatus()
{
    uint16_t value = 0;
    ErrorCode result = readRegister(kStatus, &value);
    if (result.hasError()) {
        status_.linkUp = false;
        return result;
    }
    status_.linkUp = (value & kLinkStatus) != 0;
    return result;
}

ErrorCode BasicEthernetPhy::takeResolvedStatus(bool linkUp, bool fullDuplex, unsigned speedCode)
{
    static constexpr uint16_t kSpeeds[] = {10, 100, 1000};
    status_.linkUp = linkUp;
    status_.fullDuplex = fullDuplex;
    if (speedCode >= sizeof(kSpeeds) / sizeof(kSpeeds[0])) {
        return ErrorCode(kReservedSpeed);
    }
    status_.speed = kSpeeds[speedCode];
    return ErrorCode(ErrorCode::ok);
}

EthernetLinkStatus BasicEthernetPhy::getLinkStatus()
{
    return status_;
}

ErrorCode BasicEthernetPhy::reset()
{
    return softwareReset();
}

ErrorCode BasicEthernetPhy::softwareReset()
{
    // The other control bits are written back as read, so the request itself does not change the
    // mode or power-down bits.
    return modifyRegister(kControl, kSoftwareReset, kSoftwareReset);
}

ErrorCode BasicEthernetPhy::setPowerDown(bool on)
{
    return modifyRegister(kControl, kPowerDown, on ? kPowerDown : 0);
}

ErrorCode BasicEthernetPhy::getPowerDown(bool* on)
{
    uint16_t value = 0;
    ErrorCode result = readRegister(kControl, &value);
    if (!result.hasError()) {
        *on = (value & kPowerDown) != 0;
    }
    return result;
}

ErrorCode BasicEthernetPhy::setPhyMode(bool autonegotiation, bool fullDuplex, uint16_t speed)
{
    speed = getValidSpeedValue(speed);
    uint16_t value = 0;
    ErrorCode result = readRegister(kControl, &value);
    if (result.hasError()) {
        return result;
    }
    // The requested speed and duplex are ignored here, and the old forced bits stay in the
    // register.
    if (autonegotiation) {
        value |= kAutonegotiation;
    } else {
        // Checked before the write, so a refused speed leaves the register as it was.
        if (speed > maxSpeed_) {
            return ErrorCode(kSpeedNotSupported);
        }
        // All mode bits are cleared first, or an old speed bit could combine with the new one.
        // From 0x1140, forcing 100 full-duplex clears to 0 and then gives 0x2100.
        value &= static_cast<uint16_t>(~(kAutonegotiation | kSpeedLsb | kSpeedMsb | kFullDuplex));
        if (speed == 100) {
            value |= kSpeedLsb;
        } else if (speed == 1000) {
            value |= kSpeedMsb;
        }
        if (fullDuplex) {
            value |= kFullDuplex;
        }
    }
    // The reset bit travels in the same write as the new mode.
    if (resetOnModeChange_) {
        value |= kSoftwareReset;
    }
    return writeRegister(kControl, value);
}

ErrorCode BasicEthernetPhy::setTestMode(TestMode mode)
{
    // Mode 3 gives 0x6000. A value above 4 becomes 0, which is normal operation.
    const uint16_t bits =
        mode <= kHighestTestMode ? static_cast<uint16_t>(mode << kTestModeShift) : 0;
    ErrorCode result = modifyRegister(kGigabitControl, kTestModeMask, bits);
    // Nonzero bits mean a test mode was entered, and that needs no reset here.
    if (result.hasError() || bits != 0) {
        return result;
    }
    // Leaving the test modes takes a software reset, also on a PHY whose
    // reset() is not offered.
    return softwareReset();
}

ErrorCode BasicEthernetPhy::getTestMode(uint8_t* mode)
{
    uint16_t value = 0;
    ErrorCode result = readRegister(kGigabitControl, &value);
    // Three bits come back, so the result can be 0 to 7; 0x6000 reads as 3.
    if (!result.hasError()) {
        *mode = static_cast<uint8_t>((value & kTestModeMask) >> kTestModeShift);
    }
    return result;
}

ErrorCode BasicEthernetPhy::getIdentifier(uint32_t* id)
{
    uint16_t high = 0;
    uint16_t low = 0;
    ErrorCode result = readRegister(kIdentifierHigh, &high);
    if (result.hasError()) {
        return result;
    }
    // With 0x0012 in the high register and 0x3456 in the low one, the identifier is 0x00123456.
    result = readRegister(kIdentifierLow, &low);
    if (!result.hasError()) {
        *id = static_cast<uint32_t>(high) << 16 | low;
    }
    return result;
}
