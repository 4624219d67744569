#pragma once

#include "network/BasicEthernetPhy.h"

// An internal copper PHY of the 88E6176 (ports 0 to 4), reached through the
// switch's page-0 PHY accessor, so every access selects page 0 first. Adds
// the resolved link from the PHY's own status register and the MDI
// crossover setting.
class Marvell88EE6176Phy : public BasicEthernetPhy
{
public:
    enum MdiCrossoverMode : unsigned { automaticCrossover = 0, mdi = 1, mdix = 2 };

    // Forced speeds up to 1000 Mbit/s; every mode change resets the PHY.
    Marvell88EE6176Phy(SmiInterface* smi, uint8_t phyAddress);
    ~Marvell88EE6176Phy() override;

    // Link, duplex and speed from register 17. A failed read keeps the last
    // status (the link is not marked down); the reserved speed code gives 3.
    [[nodiscard]] ErrorCode updateLinkStatus() override;

    // Takes effect through a software reset; an unknown mode writes MDI.
    [[nodiscard]] ErrorCode setMdiMode(MdiCrossoverMode mode);
    // The field's reserved value leaves the output as it was, with success.
    [[nodiscard]] ErrorCode getMdiMode(uint8_t* mode);

protected:
    static constexpr uint8_t kSpecificStatus = 17;
    static constexpr uint8_t kSpecificControl = 16;
};
