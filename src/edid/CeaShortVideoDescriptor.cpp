/*
 * Packs a VIC and its native flag into one byte and tells the two apart again by value range.
 */
#include "edid/CeaShortVideoDescriptor.h"

CeaShortVideoDescriptor::CeaShortVideoDescriptor(CeaVic_t vic, bool native)
    : data_(native && vic <= kLastNativeFlagVic ? static_cast<unsigned char>(vic | 0x80u) : vic)
{}

unsigned char CeaShortVideoDescriptor::isNative() const
{
    if (data_ <= 64) {
        return kNotNative;
    }
    // Raw 144 is VIC 16 with the flag set, while 193 and above are plain VICs that happen to use
    // bit 7.
    if (data_ >= 128 && data_ <= 192) {
        return kNative;
    }
    return kNoNativeFlag;
}

CeaVic_t CeaShortVideoDescriptor::getCeaVic() const
{
    return isNative() == kNative ? static_cast<CeaVic_t>(data_ & 0x7Fu) : data_;
}

bool CeaShortVideoDescriptor::isValid() const
{
    const CeaVic_t vic = getCeaVic();
    return vic >= 1 && vic <= kLastValidVic;
}
