#pragma once

#include "identity/uid2/Uid.h"

#include <cstdint>
#include <string>

// The texts of a power drawer's UID2 record: version, part number, product
// name, serial number and hardware version. Every getter reads the record
// when called and never fails: a field that cannot be read gives its
// fallback text.
class ZarnPowerDrawerUid
{
public:
    enum PartNumbers : unsigned long long { pdxA = 73402207ull, pdxB = 73402208ull };

    static constexpr const char* kInvalidVersion = "Invalid value";
    static constexpr const char* kUnknownPartNumber = "Unknown PartNumber";
    static constexpr const char* kManufacturerName = "Brennix";
    // What the record's value texts are cut to.
    static constexpr unsigned char kTextBufferSize = 32;

    // A copy of the record: it shares the storage.
    explicit ZarnPowerDrawerUid(const Uid2::Uid& uid);
    ZarnPowerDrawerUid(const ZarnPowerDrawerUid&) = default;
    ZarnPowerDrawerUid& operator=(const ZarnPowerDrawerUid&) = default;
    virtual ~ZarnPowerDrawerUid();

    const Uid2::Uid& getUid() const { return uid_; }
    // "<major>.<minor>", or "Invalid value".
    std::string getUidVersion() const;
    // 0 when it cannot be read.
    uint64_t getPartnumberAsInt() const;
    std::string getPartNumberAsString() const;
    std::string getProductName() const;
    std::string getMaufacturerName() const;
    // Empty when it cannot be read.
    std::string getSerialNumber() const;
    // "V00_AAAA" when it cannot be read.
    std::string getHardwareVersion() const;

    static const char* partNumberToProductName(PartNumbers partNumber);

private:
    Uid2::Uid uid_;
};
