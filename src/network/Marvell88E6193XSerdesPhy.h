#pragma once

#include "network/BasicEthernetPhy.h"

#include <cstdint>

class SmiIndirectAccessorC45;

// The SerDes lane of port 0, 9 or 10 of an 88E6193X, through clause-45
// accesses whose device is the port number. It can only be powered up (and
// get the lane workaround); everything else answers code 1 and touches
// nothing, and its link status stays down. Each access takes the bus lock by
// itself; a failed one pushes code 2.
class Marvell88E6193XSerdesPhy : public BasicEthernetPhy
{
public:
    Marvell88E6193XSerdesPhy(SmiIndirectAccessorC45* accessor, uint8_t port);
    ~Marvell88E6193XSerdesPhy() override;

    [[nodiscard]] ErrorCode updateLinkStatus() override;
    [[nodiscard]] ErrorCode reset() override;
    // Only false (power up) is supported.
    [[nodiscard]] ErrorCode setPowerDown(bool on) override;
    [[nodiscard]] ErrorCode getPowerDown(bool* on) override;
    [[nodiscard]] ErrorCode setPhyMode(bool autonegotiation, bool fullDuplex,
                                       uint16_t speed) override;
    [[nodiscard]] ErrorCode setTestMode(TestMode mode) override;
    [[nodiscard]] ErrorCode getTestMode(uint8_t* mode) override;
    [[nodiscard]] ErrorCode getIdentifier(uint32_t* id) override;
    [[nodiscard]] ErrorCode setWorkaround();

private:
    [[nodiscard]] ErrorCode modifyC45(uint16_t registerAddress, uint16_t clear, uint16_t set);

    SmiIndirectAccessorC45* accessor_;
    uint8_t port_;
};
