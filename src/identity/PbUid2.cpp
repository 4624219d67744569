/*
 * Maps a board's identity record onto a protobuf message, reading through read() and writing
 * through message(). The hardware version and the add-on boards are handed out as values that wrap
 * the stored submessage, so edits to them land in this record. Text and byte getters return
 * pointers into the message's strings, which last only until that field changes or the message
 * goes away.
 */
#include "identity/PbUid2.h"

#include <cassert>
#include <cstring>
#include <string>

namespace PbUid2 {

PbUid2::PbUid2(Brennix::Uid2::Uid2* wrapped) : PbValue(wrapped)
{
    assert(wrapped != nullptr);
}

PbUid2::~PbUid2() = default;

PbUid2& PbUid2::operator=(const PbUid2& other)
{
    copyFrom(other);
    return *this;
}

unsigned long long PbUid2::getPartNumber() const
{
    return read().partnumber();
}

void PbUid2::setPartNumber(unsigned long long partNumber)
{
    message()->set_partnumber(partNumber);
}

const char* PbUid2::getSerialNumber() const
{
    return read().serialnumber().c_str();
}

void PbUid2::setSerialNumber(const char* serialNumber)
{
    if (serialNumber != nullptr) {
        message()->set_serialnumber(serialNumber);
    }
}

PbHwVersion PbUid2::getHwVersion() const
{
    // mutable_hwversion() creates an absent submessage, so hasHwVersion() is true after this const
    // call. The view must not outlive the record; copying the view gives a detached value with its
    // own message.
    return PbHwVersion(message()->mutable_hwversion());
}

bool PbUid2::hasHwVersion() const
{
    return read().has_hwversion();
}

void PbUid2::setHwVersion(const PbHwVersion* version)
{
    if (version != nullptr) {
        // Assignment keeps the target's message, so assigning to the view writes into this record.
        // Passing a view of this same hardware version is harmless, as CopyFrom ignores a copy
        // onto itself.
        PbHwVersion view(message()->mutable_hwversion());
        view = *version;
    }
}

bool PbUid2::hasDeviceName() const
{
    return read().has_devicename();
}

const char* PbUid2::getDeviceName() const
{
    return read().devicename().c_str();
}

void PbUid2::setDeviceName(const char* name)
{
    if (name != nullptr) {
        message()->set_devicename(name);
    }
}

bool PbUid2::hasManufacturerName() const
{
    return read().has_manufacturername();
}

const char* PbUid2::getManufacturerName() const
{
    return read().manufacturername().c_str();
}

void PbUid2::setManufacturerName(const char* name)
{
    if (name != nullptr) {
        message()->set_manufacturername(name);
    }
}

unsigned char PbUid2::getMacAddressCount() const
{
    // With 257 entries this returns 1, while index tests elsewhere use the full size.
    return static_cast<unsigned char>(read().macaddress_size());
}

const char* PbUid2::getMacAddress(unsigned char index) const
{
    if (index >= read().macaddress_size()) {
        return nullptr;
    }
    // These are raw bytes that may include zeros, so take the length from getMacAddressSize() and
    // not from a terminator.
    return read().macaddress(index).data();
}

void PbUid2::setMacAddress(unsigned char index, const char* mac)
{
    if (mac == nullptr) {
        return;
    }
    // With two entries stored, index 1 replaces, index 2 appends and index 3 does nothing, so the
    // list never gets a gap.
    if (index < read().macaddress_size()) {
        message()->set_macaddress(index, mac, kMacAddressSize);
    } else if (index == read().macaddress_size()) {
        message()->add_macaddress(mac, kMacAddressSize);
    }
}

std::size_t PbUid2::getMacAddressSize(unsigned char index) const
{
    // An index without an entry gives 0.
    return macEntry(index).size();
}

unsigned char PbUid2::getAddonBoardCount() const
{
    return static_cast<unsigned char>(read().addonboards_size());
}

std::unique_ptr<PbAddonBoard> PbUid2::getAddonBoard(unsigned char index) const
{
    if (index >= read().addonboards_size()) {
        return nullptr;
    }
    // The range test above matters because mutable_addonboards() needs an existing entry; it does
    // not add one.
    return std::make_unique<PbAddonBoard>(message()->mutable_addonboards(index));
}

void PbUid2::setAddonBoard(unsigned char index, const PbAddonBoard* board)
{
    if (board != nullptr && index < read().addonboards_size()) {
        PbAddonBoard entry(message()->mutable_addonboards(index));
        entry = *board;
    }
}

bool PbUid2::hasEolTestId() const
{
    return read().has_eoltestid();
}

const unsigned char* PbUid2::getEolTestId() const
{
    return reinterpret_cast<const unsigned char*>(read().eoltestid().data());
}

void PbUid2::setEolTestId(const unsigned char* id)
{
    if (id != nullptr) {
        // This overload stops at the first zero byte, so the id must have one: bytes 5, 7, 0, 9
        // are stored as 5, 7.
        message()->set_eoltestid(reinterpret_cast<const char*>(id));
    }
}

void PbUid2::setEolTestId(const unsigned char* id, std::size_t size)
{
    if (id != nullptr) {
        // A size of 0 stores an id that is present but empty.
        message()->set_eoltestid(reinterpret_cast<const char*>(id), size);
    }
}

std::size_t PbUid2::getEolTestIdSize() const
{
    return read().eoltestid().size();
}

bool PbUid2::isValid() const
{
    // IsInitialized() checks that required fields are present, in submessages too; it does not
    // judge their values.
    return holdsMessage() && read().IsInitialized();
}

bool PbUid2::operator==(const PbUid2& other) const
{
    // The chain stops at the first difference, so getHwVersion() adds a missing hardware version
    // only when part and serial numbers already match.
    return getPartNumber() == other.getPartNumber() &&
           read().serialnumber() == other.read().serialnumber() &&
           getHwVersion() == other.getHwVersion() &&
           read().devicename() == other.read().devicename() &&
           read().manufacturername() == other.read().manufacturername() &&
           macEntry(0) == other.macEntry(0);
}

const std::string& PbUid2::macEntry(unsigned char index) const
{
    // The fallback is static because the function returns a reference, which must stay valid after
    // the call.
    static const std::string kNone;
    return index < read().macaddress_size() ? read().macaddress(index) : kNone;
}

}  // namespace PbUid2
