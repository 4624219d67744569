#pragma once

#include <cstdint>

// What a PHY reports of its link. A new or cleared status is down, half
// duplex, speed 0.
struct EthernetLinkStatus
{
    bool linkUp = false;
    bool fullDuplex = false;
    uint16_t speed = 0;  // Mbit/s: 10, 100, 1000; 0 when not known

    void clear();
    bool operator==(const EthernetLinkStatus& other) const;
    bool operator!=(const EthernetLinkStatus& other) const { return !(*this == other); }

    // "Disconnected", "100 Mbps full-duplex", ...; "Up" for a link up at a
    // speed without a text of its own (1000 half duplex among them).
    const char* getHumanReadableStatus() const;
};
