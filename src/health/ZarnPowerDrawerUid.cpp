/*
 * Turns the fields of an identity record into texts for display. The getters ask the held record
 * afresh on each call and replace a failed read with a fallback. The part number is the base of
 * two others: its text and the product name are both derived from getPartnumberAsInt().
 */
#include "health/ZarnPowerDrawerUid.h"

#include "identity/uid2/HardwareVersion.h"
#include "identity/uid2/PartNumber.h"
#include "identity/uid2/SerialNumber.h"

ZarnPowerDrawerUid::ZarnPowerDrawerUid(const Uid2::Uid& uid) : uid_(uid) {}

ZarnPowerDrawerUid::~ZarnPowerDrawerUid() = default;

std::string ZarnPowerDrawerUid::getUidVersion() const
{
    unsigned char major = 0;
    unsigned char minor = 0;
    if (uid_.getVersion(&major, &minor).hasError()) {
        return kInvalidVersion;
    }
    // The bytes are widened to int and print as numbers: 2 and 0 give "2.0".
    return std::to_string(major) + "." + std::to_string(minor);
}

uint64_t ZarnPowerDrawerUid::getPartnumberAsInt() const
{
    Uid2::PartNumber partNumber;
    unsigned long long value = 0;
    if (uid_.getPartNumber(&partNumber).hasError() || partNumber.getRaw(&value).hasError()) {
        return 0;
    }
    return value;
}

std::string ZarnPowerDrawerUid::getPartNumberAsString() const
{
    // An unreadable part number shows as "0".
    return std::to_string(getPartnumberAsInt());
}

const char* ZarnPowerDrawerUid::partNumberToProductName(PartNumbers partNumber)
{
    switch (partNumber) {
        case pdxA:
            return "ZARN-PDX-A";
        case pdxB:
            return "ZARN-PDX-B";
    }
    // Reached by part numbers without a case, including the 0 of a failed read.
    return kUnknownPartNumber;
}

std::string ZarnPowerDrawerUid::getProductName() const
{
    return partNumberToProductName(static_cast<PartNumbers>(getPartnumberAsInt()));
}

std::string ZarnPowerDrawerUid::getMaufacturerName() const
{
    return kManufacturerName;
}

std::string ZarnPowerDrawerUid::getSerialNumber() const
{
    Uid2::SerialNumber serial;
    if (uid_.getSerialNumber(&serial).hasError()) {
        return "";
    }
    // Zeroed, so the text is empty if nothing gets written.
    char text[kTextBufferSize] = {};
    serial.getAsString(text, sizeof(text));
    return text;
}

std::string ZarnPowerDrawerUid::getHardwareVersion() const
{
    // Left all zero when the record cannot be read: "V00_AAAA".
    Uid2::HardwareVersion version;
    uid_.getHwVersion(&version).ignoreErrorCheck();
    char text[kTextBufferSize] = {};
    version.getAsString(text, sizeof(text));
    return text;
}
