/*
 * Decodes the PHY's resolved link, duplex and speed, and sets or reads its MDI crossover field.
 * updateLinkStatus hands the decoded values to takeResolvedStatus, while setMdiMode and getMdiMode
 * translate between MdiCrossoverMode and the register's codes. A failed register access ends the
 * operation and its error is returned.
 */
#include "network/Marvell88EE6176Phy.h"

namespace {

constexpr uint16_t kResolvedLink = 0x0400;
constexpr uint16_t kResolvedFullDuplex = 0x2000;
constexpr unsigned kResolvedSpeedShift = 14;
constexpr uint16_t kCrossoverMask = 0x0060;
constexpr unsigned kCrossoverShift = 5;
// The field's codes: 0 MDI, 1 MDIX, 3 automatic (2 is reserved).
constexpr uint16_t kFieldMdi = 0;
constexpr uint16_t kFieldMdix = 1;
constexpr uint16_t kFieldAutomatic = 3;

}  // namespace

Marvell88EE6176Phy::Marvell88EE6176Phy(SmiInterface* smi, uint8_t phyAddress)
    : BasicEthernetPhy(smi, phyAddress, 1000, true)
{}

Marvell88EE6176Phy::~Marvell88EE6176Phy() = default;

ErrorCode Marvell88EE6176Phy::updateLinkStatus()
{
    uint16_t value = 0;
    ErrorCode result = readRegister(kSpecificStatus, &value);
    if (result.hasError()) {
        return result;
    }
    // The shift leaves the top two bits, so the speed code is 0 to 3: 0xA400 gives link up, full
    // duplex and code 2.
    return takeResolvedStatus((value & kResolvedLink) != 0, (value & kResolvedFullDuplex) != 0,
                              value >> kResolvedSpeedShift);
}

ErrorCode Marvell88EE6176Phy::setMdiMode(MdiCrossoverMode mode)
{
    // The enum's numbers aren't the field's codes (automaticCrossover is 0, its code 3), so the
    // mode has to be mapped.
    uint16_t field = kFieldMdi;
    if (mode == automaticCrossover) {
        field = kFieldAutomatic;
    } else if (mode == mdix) {
        field = kFieldMdix;
    }
    ErrorCode result = modifyRegister(kSpecificControl, kCrossoverMask,
                                      static_cast<uint16_t>(field << kCrossoverShift));
    if (result.hasError()) {
        return result;
    }
    // The crossover field is already written here, since the reset makes it effective; control is
    // read first so its other bits survive.
    uint16_t control = 0;
    result = readRegister(kControl, &control);
    if (result.hasError()) {
        return result;
    }
    if (resetOnModeChange_) {
        control |= kSoftwareReset;
    }
    return writeRegister(kControl, control);
}

ErrorCode Marvell88EE6176Phy::getMdiMode(uint8_t* mode)
{
    uint16_t value = 0;
    ErrorCode result = readRegister(kSpecificControl, &value);
    if (result.hasError()) {
        return result;
    }
    switch ((value & kCrossoverMask) >> kCrossoverShift) {
        case kFieldAutomatic:
            *mode = automaticCrossover;
            break;
        case kFieldMdi:
            *mode = mdi;
            break;
        case kFieldMdix:
            *mode = mdix;
            break;
        default:
            break;
    }
    return result;
}
