/*
 * Decodes and encodes the ten identification bytes in place. Byte numbers here count from the
 * start of this block: 0-1 the packed manufacturer letters, 2-3 the product code, 4-7 the serial
 * number, 8 the week or a flag, 9 the year less 1990. Byte 8 decides how byte 9 is read, so the
 * date setters write both. Setters that can refuse a value check it before writing, leaving the
 * block unchanged.
 */
#include "edid/EdidVendorProductInfo.h"

#include "edid/EdidBits.h"

namespace {

constexpr unsigned kLetterBase = 0x40;  // code 1 is 'A'

}  // namespace

void EdidVendorProductInfo::printManufacturerName(unsigned char* out) const
{
    // Three 5-bit codes, high bits first: 0x63 0x3A gives 24, 25 and 26, which print as "XYZ".
    const unsigned first = (data_[0] >> 2) & 0x1Fu;
    const unsigned second = ((data_[0] & 0x03u) << 3) | (data_[1] >> 5);
    const unsigned third = data_[1] & 0x1Fu;
    out[0] = static_cast<unsigned char>(kLetterBase + first);
    out[1] = static_cast<unsigned char>(kLetterBase + second);
    out[2] = static_cast<unsigned char>(kLetterBase + third);
    out[3] = 0;
}

bool EdidVendorProductInfo::setManufacturerName(const char* letters)
{
    return setManufacturerName(reinterpret_cast<const unsigned char*>(letters));
}

bool EdidVendorProductInfo::setManufacturerName(const unsigned char* letters)
{
    unsigned codes[3];
    for (unsigned i = 0; i < 3; ++i) {
        // A text shorter than three letters stops here at its NUL, so nothing past it is read.
        if (letters[i] < 'A' || letters[i] > 'Z') {
            return false;
        }
        codes[i] = letters[i] - kLetterBase;
    }
    data_[0] = static_cast<unsigned char>(codes[0] * 4 + codes[1] / 8);
    data_[1] = static_cast<unsigned char>((codes[1] % 8) * 32 + codes[2]);
    return true;
}

std::uint16_t EdidVendorProductInfo::getProductCode() const
{
    return EdidBits::le16(data_ + 2);
}

void EdidVendorProductInfo::setProductCode(std::uint16_t code)
{
    EdidBits::setLe16(data_ + 2, code);
}

std::uint32_t EdidVendorProductInfo::getSerialNumber() const
{
    // Low byte first; widening before the shift keeps a byte of 0x80 or more out of the sign bit
    // of an int.
    return static_cast<std::uint32_t>(data_[4]) | static_cast<std::uint32_t>(data_[5]) << 8 |
           static_cast<std::uint32_t>(data_[6]) << 16 | static_cast<std::uint32_t>(data_[7]) << 24;
}

void EdidVendorProductInfo::setSerialNumber(std::uint32_t serial)
{
    for (unsigned i = 0; i < 4; ++i) {
        data_[4 + i] = static_cast<unsigned char>((serial >> (8 * i)) & 0xFFu);
    }
}

bool EdidVendorProductInfo::isWeekOfManufacureInfoPresent() const
{
    return data_[8] >= 1 && data_[8] <= kLastWeek;
}

bool EdidVendorProductInfo::isModelYearInfoPresent() const
{
    return data_[8] == kModelYearFlag;
}

unsigned char EdidVendorProductInfo::getWeekOfManufacure() const
{
    return isWeekOfManufacureInfoPresent() ? data_[8] : 0;
}

std::uint16_t EdidVendorProductInfo::getYearOfManufacure() const
{
    // 0 tells that byte 9 holds a model year instead; getModelYear answers the other way round.
    return isModelYearInfoPresent() ? 0 : static_cast<std::uint16_t>(data_[9] + kFirstYear);
}

std::uint16_t EdidVendorProductInfo::getModelYear() const
{
    return isModelYearInfoPresent() ? static_cast<std::uint16_t>(data_[9] + kFirstYear) : 0;
}

// Byte 17 counts from 1990: an earlier year has no encoding and would wrap
// into a year far in the future.
bool EdidVendorProductInfo::isYearEncodable(std::uint16_t year)
{
    return year >= kFirstYear && year <= kLastYear;
}

bool EdidVendorProductInfo::setManufactureDate(std::uint16_t year, unsigned char week)
{
    // Week 0 is accepted and means that no week is given.
    if (!isYearEncodable(year) || week > kLastWeek) {
        return false;
    }
    data_[9] = static_cast<unsigned char>(year - kFirstYear);
    data_[8] = week;
    return true;
}

bool EdidVendorProductInfo::setModelYear(std::uint16_t year)
{
    if (!isYearEncodable(year)) {
        return false;
    }
    data_[8] = kModelYearFlag;
    data_[9] = static_cast<unsigned char>(year - kFirstYear);
    return true;
}
