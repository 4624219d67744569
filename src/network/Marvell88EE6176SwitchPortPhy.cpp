/*
 * Derives the link state of a switch port from a single status register: updateLinkStatus() reads
 * it, splits out link, duplex and speed code and hands them to the base class. The other
 * operations answer notSupported() without touching the bus or their output arguments.
 */
#include "network/Marvell88EE6176SwitchPortPhy.h"

namespace {

constexpr uint8_t kPhyPortStatus = 0;
constexpr uint16_t kLink = 0x0800;
constexpr uint16_t kPortFullDuplex = 0x0400;
constexpr unsigned kSpeedShift = 8;
constexpr unsigned kSpeedMask = 0x3;

}  // namespace

Marvell88EE6176SwitchPortPhy::Marvell88EE6176SwitchPortPhy(SmiInterface* smi, uint8_t portDevice)
    : BasicEthernetPhy(smi, portDevice, 1000, true)
{}

Marvell88EE6176SwitchPortPhy::~Marvell88EE6176SwitchPortPhy() = default;

ErrorCode Marvell88EE6176SwitchPortPhy::updateLinkStatus()
{
    uint16_t value = 0;
    ErrorCode result = readRegister(kPhyPortStatus, &value);
    if (result.hasError()) {
        // Only the link flag is cleared; this function leaves the rest of status_ as it was.
        status_.linkUp = false;
        return result;
    }
    // For example, 0x0E00 has the link and duplex bits set, and (0x0E00 >> 8) & 0x3 gives speed
    // code 2.
    return takeResolvedStatus((value & kLink) != 0, (value & kPortFullDuplex) != 0,
                              (value >> kSpeedShift) & kSpeedMask);
}

ErrorCode Marvell88EE6176SwitchPortPhy::reset()
{
    return notSupported();
}

ErrorCode Marvell88EE6176SwitchPortPhy::setPowerDown(bool)
{
    return notSupported();
}

ErrorCode Marvell88EE6176SwitchPortPhy::getPowerDown(bool*)
{
    return notSupported();
}

ErrorCode Marvell88EE6176SwitchPortPhy::setPhyMode(bool, bool, uint16_t)
{
    return notSupported();
}

ErrorCode Marvell88EE6176SwitchPortPhy::setTestMode(TestMode)
{
    return notSupported();
}

ErrorCode Marvell88EE6176SwitchPortPhy::getTestMode(uint8_t*)
{
    return notSupported();
}

ErrorCode Marvell88EE6176SwitchPortPhy::getIdentifier(uint32_t*)
{
    return notSupported();
}

ErrorCode Marvell88EE6176SwitchPortPhy::getPhyMode(bool*, bool*, uint16_t*)
{
    return notSupported();
}
