/*
 * Narrows the copper PHY to what a SerDes offers: refused calls return notSupported() and leave
 * their outputs alone, setPowerDown forwards to BasicEthernetPhy, and the link status is read by
 * the inherited updateLinkStatus.
 */
#include "network/Marvell88EE6176SerDesPhy.h"

Marvell88EE6176SerDesPhy::Marvell88EE6176SerDesPhy(SmiInterface* smi, uint8_t phyAddress)
    : Marvell88EE6176Phy(smi, phyAddress)
{}

Marvell88EE6176SerDesPhy::~Marvell88EE6176SerDesPhy() = default;

ErrorCode Marvell88EE6176SerDesPhy::reset()
{
    return notSupported();
}

ErrorCode Marvell88EE6176SerDesPhy::setPowerDown(bool on)
{
    return BasicEthernetPhy::setPowerDown(on);
}

ErrorCode Marvell88EE6176SerDesPhy::setPhyMode(bool, bool, uint16_t)
{
    return notSupported();
}

ErrorCode Marvell88EE6176SerDesPhy::getIdentifier(uint32_t*)
{
    return notSupported();
}

ErrorCode Marvell88EE6176SerDesPhy::getPhyMode(bool*, bool*, uint16_t*)
{
    return notSupported();
}
