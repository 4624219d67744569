/*
 * Builds masked register updates from the chip-specific readBytes and writeByte, with setBits and
 * clearBits as special cases of modifyBits.
 */
#include "routing/M21148RegisterAccessInterface.h"

ErrorCode M21148RegisterAccessInterface::modifyBits(unsigned char address, unsigned char mask,
                                                    unsigned char value)
{
    unsigned char old = 0;
    if (readBytes(address, &old, 1).hasError()) {
        return ErrorCode(1);
    }
    // Old 0x07 with mask 0xF8 and value 0x98 gives 0x07 | 0x98 = 0x9F.
    const auto merged = static_cast<unsigned char>((old & ~mask) | (value & mask));
    return writeByte(address, merged);
}

ErrorCode M21148RegisterAccessInterface::setBits(unsigned char address, unsigned char bits)
{
    return modifyBits(address, bits, bits);
}

ErrorCode M21148RegisterAccessInterface::clearBits(unsigned char address, unsigned char bits)
{
    return modifyBits(address, bits, 0);
}
