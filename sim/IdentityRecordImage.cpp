/*
 * Builds an identity record in a byte vector. The constructor lays out a zeroed head with default
 * fields, the setters overwrite fixed places in it, and addOption appends behind it and raises the
 * count. Each of these returns the image itself, so calls can be chained; shipped and powerDrawer
 * both start from the default image.
 */
#include "sim/IdentityRecordImage.h"

#include <algorithm>

namespace sim {

namespace {
constexpr uint8_t kEndOfLineTestOption = 20;
constexpr uint32_t kPartNumberOffset = 8;
constexpr uint32_t kSerialOffset = 24;
constexpr uint32_t kSerialSize = 16;
}  // namespace

// Bytes that no setter touches stay 0, among them the option count that addOption increments.
IdentityRecordImage::IdentityRecordImage() : bytes_(kHeadSize, 0)
{
    bytes_[0] = 'U';
    bytes_[1] = 'I';
    bytes_[2] = 'D';
    bytes_[3] = 0x20;  // version 2.0
    setPartNumber(12345678);
    bytes_[20] = 2;  // minor
    bytes_[21] = 1;  // major
    setSerialNumber("A1B2C3");
    setMacAddress({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
}

IdentityRecordImage IdentityRecordImage::shipped()
{
    std::vector<uint8_t> testId(16);
    for (unsigned int i = 0; i < testId.size(); ++i) {
        testId[i] = static_cast<uint8_t>(i);
    }
    IdentityRecordImage image;
    image.addOption(kEndOfLineTestOption, 0, testId);
    return image;
}

IdentityRecordImage IdentityRecordImage::powerDrawer(const std::string& serial)
{
    IdentityRecordImage image;
    // The zero address is needed to overwrite the default one set by the constructor.
    image.setPartNumber(73402208).setSerialNumber(serial).setMacAddress({0, 0, 0, 0, 0, 0});
    return image;
}

IdentityRecordImage& IdentityRecordImage::setPartNumber(uint64_t partNumber)
{
    for (unsigned int i = 0; i < 8; ++i) {
        // Least significant byte first: 12345678 is 0xBC614E, stored as 4E 61 BC and five zeros.
        bytes_[kPartNumberOffset + i] = static_cast<uint8_t>(partNumber >> (8 * i));
    }
    return *this;
}

IdentityRecordImage& IdentityRecordImage::setMacAddress(const uint8_t (&address)[6])
{
    std::copy(address, address + 6, bytes_.begin() + kMacOffset);
    return *this;
}

IdentityRecordImage& IdentityRecordImage::setSerialNumber(const std::string& serial)
{
    // Clearing the field first keeps the tail of a longer, earlier serial out: "X9" over "A1B2C3"
    // would otherwise read "X9B2C3". A serial of 16 characters fills the field with no NUL after
    // it, and a longer one is cut.
    std::fill_n(bytes_.begin() + kSerialOffset, kSerialSize, 0);
    std::copy_n(serial.begin(), std::min<size_t>(serial.size(), kSerialSize),
                bytes_.begin() + kSerialOffset);
    return *this;
}

IdentityRecordImage& IdentityRecordImage::addOption(uint8_t id, uint8_t shortData,
                                                    const std::vector<uint8_t>& data)
{
    // The length field has 16 bits, low byte first, and counts the data without the four header
    // bytes: 300 bytes give 2C 01.
    const auto length = static_cast<uint16_t>(data.size());
    bytes_.insert(bytes_.end(), {id, shortData, static_cast<uint8_t>(length & 0xFF),
                                 static_cast<uint8_t>(length >> 8)});
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    ++bytes_[kOptionCountOffset];
    return *this;
}

}  // namespace sim
