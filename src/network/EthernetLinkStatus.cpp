/*
 * Resets and compares link states and picks the fixed text for a state.
 */
#include "network/EthernetLinkStatus.h"

namespace {

struct StatusText
{
    uint16_t speed;
    bool fullDuplex;
    const char* text;
};

constexpr StatusText kTexts[] = {
    {10, false, "10 Mbps half-duplex"},    {10, true, "10 Mbps full-duplex"},
    {100, false, "100 Mbps half-duplex"},  {100, true, "100 Mbps full-duplex"},
    {1000, true, "1000 Mbps full-duplex"},
};

}  // namespace

void EthernetLinkStatus::clear()
{
    *this = EthernetLinkStatus();
}

bool EthernetLinkStatus::operator==(const EthernetLinkStatus& other) const
{
    // Speed and duplex count even while the link is down, so two down states can differ.
    return linkUp == other.linkUp && speed == other.speed && fullDuplex == other.fullDuplex;
}

const char* EthernetLinkStatus::getHumanReadableStatus() const
{
    if (!linkUp) {
        return "Disconnected";
    }
    // Speed and duplex must both match: 100 with full duplex picks the fourth row.
    for (const StatusText& entry : kTexts) {
        if (entry.speed == speed && entry.fullDuplex == fullDuplex) {
            return entry.text;
        }
    }
    return "Up";
}
