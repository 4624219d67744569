/*
 * Abstract access to a board's identity record, with the hardware version and add-on board types
 * left open as template parameters. The setters return nothing, so a caller learns of no failure
 * through them. Device name, manufacturer name and EOL test id may be absent, and each has its own
 * query for that.
 */
#pragma once

#include <memory>

namespace PbUid2 {

// The identity record a board reports and accepts in updater mode.
template <class HwVersion, class AddonBoard>
class Uid2Interface
{
public:
    virtual ~Uid2Interface() = default;

    virtual unsigned long long getPartNumber() const = 0;
    virtual void setPartNumber(unsigned long long partNumber) = 0;
    virtual const char* getSerialNumber() const = 0;
    virtual void setSerialNumber(const char* serialNumber) = 0;
    virtual HwVersion getHwVersion() const = 0;
    virtual void setHwVersion(const HwVersion* version) = 0;
    virtual bool hasDeviceName() const = 0;
    virtual const char* getDeviceName() const = 0;
    virtual void setDeviceName(const char* name) = 0;
    virtual bool hasManufacturerName() const = 0;
    virtual const char* getManufacturerName() const = 0;
    virtual void setManufacturerName(const char* name) = 0;
    virtual unsigned char getMacAddressCount() const = 0;
    virtual const char* getMacAddress(unsigned char index) const = 0;
    virtual void setMacAddress(unsigned char index, const char* mac) = 0;
    virtual unsigned char getAddonBoardCount() const = 0;
    // Ownership of the board passes to the caller; the pointer also lets AddonBoard be an abstract
    // type.
    virtual std::unique_ptr<AddonBoard> getAddonBoard(unsigned char index) const = 0;
    virtual void setAddonBoard(unsigned char index, const AddonBoard* board) = 0;
    virtual bool hasEolTestId() const = 0;
    // The pointer carries no length, so both sides must agree on the id's size.
    virtual const unsigned char* getEolTestId() const = 0;
    virtual void setEolTestId(const unsigned char* id) = 0;
};

}  // namespace PbUid2
