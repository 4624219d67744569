/*
 * Decides whether the board's word or the crosspoint's detection tells signal presence.
 */
#include "routing/PortStatus.h"

bool PortStatus::capableToMeasureProperty(uint16_t mask) const
{
    return (getPortStatusIOCard() & mask) != 0;
}

bool PortStatus::capableToMeasureSignalPresent() const
{
    return capableToMeasureProperty(kSignalPresentMask);
}

uint16_t PortStatus::getAggregatedPortStatus() const
{
    // Read once, so that test and result agree while board threads write.
    const uint16_t word = getPortStatusIOCard();
    if ((word & kSignalPresentMask) != 0 || !getPortStatusXP()) {
        return word;
    }
    // For example, 0x0001 becomes 0x000D.
    return static_cast<uint16_t>(word | kSignalPresentMask);
}
