#pragma once

#include "Uid2.pb.h"
#include "identity/PbAddonBoard.h"
#include "identity/PbHwVersion.h"
#include "identity/PbValue.h"
#include "identity/Uid2Interface.h"

#include <cstddef>
#include <memory>
#include <string>

namespace PbUid2 {

// A board's identity record over a Brennix.Uid2.Uid2 message: part and
// serial number, hardware version, names, MAC addresses, add-on boards and
// end-of-line test id. Absent texts read "" and a null given to a setter is
// ignored; a getter given an index at or past its count reads null, and a
// setter ignores it (setMacAddress appends at the count).
class PbUid2 : public PbValue<Uid2Interface<PbHwVersion, PbAddonBoard>, Brennix::Uid2::Uid2>
{
public:
    // The size of a MAC entry that setMacAddress stores.
    static constexpr std::size_t kMacAddressSize = 6;

    PbUid2() = default;
    // The message is never null.
    explicit PbUid2(Brennix::Uid2::Uid2* wrapped);
    PbUid2(const PbUid2& other) = default;
    ~PbUid2() override;

    // A full copy into this value's own (or wrapped) message.
    PbUid2& operator=(const PbUid2& other);

    unsigned long long getPartNumber() const override;
    void setPartNumber(unsigned long long partNumber) override;
    const char* getSerialNumber() const override;
    void setSerialNumber(const char* serialNumber) override;
    // A view of the record's hardware version, which exists from then on.
    PbHwVersion getHwVersion() const override;
    // Whether the record carries a hardware version yet (getHwVersion
    // gives it one).
    bool hasHwVersion() const;
    void setHwVersion(const PbHwVersion* version) override;
    bool hasDeviceName() const override;
    const char* getDeviceName() const override;
    void setDeviceName(const char* name) override;
    bool hasManufacturerName() const override;
    const char* getManufacturerName() const override;
    void setManufacturerName(const char* name) override;
    // Counts are cut to their low 8 bits.
    unsigned char getMacAddressCount() const override;
    // The entry's bytes; a received entry need not be six bytes long (see
    // getMacAddressSize).
    const char* getMacAddress(unsigned char index) const override;
    // Six bytes: they replace the entry at the index, or are appended when
    // the index is the count.
    void setMacAddress(unsigned char index, const char* mac) override;
    std::size_t getMacAddressSize(unsigned char index) const;
    unsigned char getAddonBoardCount() const override;
    // A value wrapping the entry, the caller's to drop; it must not outlive
    // this record.
    std::unique_ptr<PbAddonBoard> getAddonBoard(unsigned char index) const override;
    // The entry becomes a full copy of the board; no entry is ever added.
    void setAddonBoard(unsigned char index, const PbAddonBoard* board) override;
    bool hasEolTestId() const override;
    const unsigned char* getEolTestId() const override;
    // The bytes before the first zero byte: the id is a zero-terminated text.
    void setEolTestId(const unsigned char* id) override;
    // Exactly these bytes, zero bytes among them.
    void setEolTestId(const unsigned char* id, std::size_t size);
    std::size_t getEolTestIdSize() const;

    // Complete: part number, serial number and a complete hardware version
    // present, and every add-on board complete.
    bool isValid() const;

    // Part number, serial number, hardware version, names and MAC entry 0
    // (an absent entry reads as no bytes) equal, in this order, compared as
    // byte strings; add-on boards and the test id are not compared. Like
    // getHwVersion, it gives a record without a hardware version one.
    bool operator==(const PbUid2& other) const;

private:
    const std::string& macEntry(unsigned char index) const;
};

}  // namespace PbUid2
