#include "runtime/hw/I2cBus.h"

unsigned I2cBus::registerAddressBytes(uint32_t registerAddress, const Settings* settings,
                                      uint8_t bytes[4])
{
    // Sizes other than 1, 2 and 4 are not used by any chip; clamp so the
    // four-byte buffer can never overflow.
    unsigned size = settings->registerAddressSize;
    if (size > 4) {
        size = 4;
    }
    for (unsigned i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(registerAddress >> (8 * (size - 1 - i)));
    }
    return size;
}
