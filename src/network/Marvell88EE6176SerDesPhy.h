#pragma once

#include "network/Marvell88EE6176Phy.h"

// The SerDes of port 6 of the 88E6176 (PHY address 15), reached through the
// switch's page-1 accessor. It can be powered down and up and reports its
// link like a copper PHY; reset, forced modes and the identifier are not
// offered (code 1, nothing touched).
class Marvell88EE6176SerDesPhy : public Marvell88EE6176Phy
{
public:
    Marvell88EE6176SerDesPhy(SmiInterface* smi, uint8_t phyAddress);
    ~Marvell88EE6176SerDesPhy() override;

    [[nodiscard]] ErrorCode reset() override;
    [[nodiscard]] ErrorCode setPowerDown(bool on) override;
    [[nodiscard]] ErrorCode setPhyMode(bool autonegotiation, bool fullDuplex,
                                       uint16_t speed) override;
    [[nodiscard]] ErrorCode getIdentifier(uint32_t* id) override;
    [[nodiscard]] virtual ErrorCode getPhyMode(bool* autonegotiation, bool* fullDuplex,
                                               uint16_t* speed);
};
