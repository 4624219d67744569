#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// The bytes of a UID2 identity record as a factory writes them into a
// board's EEPROM, laid out here independently of the daemon's codec: the
// 56-byte head, then the options. shipped() is the controller's record that
// a fresh sandbox starts with; tests change it or start from scratch to
// write images of their own.
class IdentityRecordImage
{
public:
    static constexpr uint32_t kHeadSize = 56;
    static constexpr uint32_t kMacOffset = 40;
    static constexpr uint32_t kOptionCountOffset = 48;

    // Version 2.0, part number 12345678, hardware V12_AAAA, serial A1B2C3,
    // MAC 00:1A:2B:3C:4D:5E and no option.
    IdentityRecordImage();
    // The above with one end-of-line test option holding bytes 00 to 0F.
    static IdentityRecordImage shipped();
    // The part number of the simulated 4-slot frame, which its shipped
    // record carries instead (the front panel lays its buttons out for the
    // frame from it).
    static constexpr uint64_t kFourSlotPartNumber = 12345604;
    // A power drawer's record: "ZARN-PDX-B" (part number 73402208), version
    // 2.0, hardware V12_AAAA, the serial given, no MAC and no option.
    static IdentityRecordImage powerDrawer(const std::string& serial);

    IdentityRecordImage& setPartNumber(uint64_t partNumber);
    IdentityRecordImage& setMacAddress(const uint8_t (&address)[6]);
    // Up to 16 characters; shorter ones are padded with NUL bytes.
    IdentityRecordImage& setSerialNumber(const std::string& serial);
    // Appends an option (header and data) and counts it in the head.
    IdentityRecordImage& addOption(uint8_t id, uint8_t shortData, const std::vector<uint8_t>& data);

    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace sim
