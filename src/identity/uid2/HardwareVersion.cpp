/*
 * Keeps six one-byte parts in an array and formats them as a short text. The named getters and
 * setters only pick an index and pass it to get or set, so storage and result code are handled in
 * one place. Any byte value is accepted.
 */
#include "identity/uid2/HardwareVersion.h"

#include "identity/uid2/TextOutput.h"

#include <cstdio>

namespace Uid2 {

HardwareVersion::~HardwareVersion() = default;

// Does not check part: it must be below partCount, which holds for the named accessors.
ErrorCode HardwareVersion::get(Part part, unsigned char* value) const
{
    *value = parts_[part];
    return ErrorCode::ok_noCheckRequired;
}

ErrorCode HardwareVersion::set(Part part, unsigned char value)
{
    parts_[part] = value;
    return ErrorCode::ok_noCheckRequired;
}

ErrorCode HardwareVersion::getModdingVariant(unsigned char* value) const
{
    return get(modding, value);
}

ErrorCode HardwareVersion::setModdingVariant(unsigned char value)
{
    return set(modding, value);
}

ErrorCode HardwareVersion::getProductVariant(unsigned char* value) const
{
    return get(product, value);
}

ErrorCode HardwareVersion::setProductVariant(unsigned char value)
{
    return set(product, value);
}

ErrorCode HardwareVersion::getThdVariant(unsigned char* value) const
{
    return get(thd, value);
}

ErrorCode HardwareVersion::setThdVariant(unsigned char value)
{
    return set(thd, value);
}

ErrorCode HardwareVersion::getSmdVariant(unsigned char* value) const
{
    return get(smd, value);
}

ErrorCode HardwareVersion::setSmdVariant(unsigned char value)
{
    return set(smd, value);
}

ErrorCode HardwareVersion::getMinorVersion(unsigned char* value) const
{
    return get(minor, value);
}

ErrorCode HardwareVersion::setMinorVersion(unsigned char value)
{
    return set(minor, value);
}

ErrorCode HardwareVersion::getMajorVersion(unsigned char* value) const
{
    return get(major, value);
}

ErrorCode HardwareVersion::setMajorVersion(unsigned char value)
{
    return set(major, value);
}

void HardwareVersion::getAsString(char* buffer, unsigned char size) const
{
    // Room for two 3-digit numbers, the four letters and the punctuation.
    char text[16];
    // Major 1, minor 2, SMD 1, THD 0, product 2 and modding 0 give "V12_BACA". The order of the
    // letters is set by these arguments, not by the order of Part. The longest text has 12
    // characters.
    snprintf(text, sizeof(text), "V%d%d_%c%c%c%c", parts_[major], parts_[minor],
             static_cast<char>('A' + parts_[smd]), static_cast<char>('A' + parts_[thd]),
             static_cast<char>('A' + parts_[product]), static_cast<char>('A' + parts_[modding]));
    writeText(buffer, size, text);
}

}  // namespace Uid2
