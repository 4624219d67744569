#pragma once

#include "network/BasicEthernetPhy.h"

// Port 5 of the 88E6176 has no PHY registers of its own: this object shows
// the link that the port's status register (register 0 of the port's
// register block) reports, and offers nothing else (code 1, nothing touched).
class Marvell88EE6176SwitchPortPhy : public BasicEthernetPhy
{
public:
    // The switch's interface and the port's register block (21 for port 5).
    Marvell88EE6176SwitchPortPhy(SmiInterface* smi, uint8_t portDevice);
    ~Marvell88EE6176SwitchPortPhy() override;

    // A failed read marks the link down; the reserved speed code gives 3.
    [[nodiscard]] ErrorCode updateLinkStatus() override;
    [[nodiscard]] ErrorCode reset() override;
    [[nodiscard]] ErrorCode setPowerDown(bool on) override;
    [[nodiscard]] ErrorCode getPowerDown(bool* on) override;
    [[nodiscard]] ErrorCode setPhyMode(bool autonegotiation, bool fullDuplex,
                                       uint16_t speed) override;
    [[nodiscard]] ErrorCode setTestMode(TestMode mode) override;
    [[nodiscard]] ErrorCode getTestMode(uint8_t* mode) override;
    [[nodiscard]] ErrorCode getIdentifier(uint32_t* id) override;
    [[nodiscard]] virtual ErrorCode getPhyMode(bool* autonegotiation, bool* fullDuplex,
                                               uint16_t* speed);
};
