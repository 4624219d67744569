#pragma once

#include "runtime/ErrorCode.h"
#include "runtime/OsLock.h"

#include <cstdint>

// The management bus (MDIO) of the Ethernet switches and PHYs: 16-bit registers
// addressed by a 5-bit device and a 5-bit register number. Hold lock() across
// accesses that must follow each other (indirect register access).
class SmiInterface : public Os::Lock
{
public:
    [[nodiscard]] virtual ErrorCode read(uint8_t device, uint8_t registerAddress,
                                         uint16_t* value) = 0;
    [[nodiscard]] virtual ErrorCode write(uint8_t device, uint8_t registerAddress,
                                          uint16_t value) = 0;
};
