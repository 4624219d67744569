/*
 * Clears and fills the curve bytes in place in the caller's memory.
 */
#include "edid/EdidGtfSecondaryCurveBlock.h"

#include "edid/EdidBits.h"

#include <cstring>

void EdidGtfSecondaryCurveBlock::initialize()
{
    std::memset(data_, 0, kSize);
}

std::uint16_t EdidGtfSecondaryCurveBlock::getM() const
{
    return EdidBits::le16(data_ + 3);
}

bool EdidGtfSecondaryCurveBlock::set(unsigned char c, std::uint16_t m, unsigned char k,
                                     unsigned char j)
{
    // Doubled, 127 gives 254 and still fits a byte, while 128 would not. Both are checked before
    // the first write, so a refused call changes nothing.
    if (c >= kHalvedLimit || j >= kHalvedLimit) {
        return false;
    }
    data_[2] = static_cast<unsigned char>(c * 2);
    EdidBits::setLe16(data_ + 3, m);
    data_[5] = k;
    data_[6] = static_cast<unsigned char>(j * 2);
    return true;
}
