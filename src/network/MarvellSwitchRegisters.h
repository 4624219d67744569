#pragma once

#include "runtime/hw/SmiInterface.h"

#include <cstdint>

// The register access both Marvell switch drivers build on: one register of
// a block behind the switch interface, a failed access with code 1 pushed
// on the bus's word.
class MarvellSwitchRegisters
{
public:
    static constexpr unsigned kAccessFailed = 1;

protected:
    explicit MarvellSwitchRegisters(SmiInterface* switchInterface)
        : registerInterface_(switchInterface)
    {}

    [[nodiscard]] ErrorCode readRegister(uint8_t device, uint8_t registerAddress, uint16_t* value);
    [[nodiscard]] ErrorCode writeRegister(uint8_t device, uint8_t registerAddress, uint16_t value);
    // Under the lock: read, replace the bits of mask, write back.
    [[nodiscard]] ErrorCode modifyRegister(uint8_t device, uint8_t registerAddress, uint16_t mask,
                                           uint16_t bits);

private:
    SmiInterface* registerInterface_;
};
