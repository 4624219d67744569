/*
 * Adds the firmware name, a printable form and comparison to what PbVersionValue provides for
 * every version message. Reads go through read(), which falls back to the default instance, so the
 * name setter has to test message() itself before writing.
 */
#include "identity/PbFirmwareVersion.h"

#include <cstring>

namespace PbUid2 {

PbFirmwareVersion::PbFirmwareVersion(Brennix::Uid2::FirmwareVersion* wrapped)
    : PbVersionValue(wrapped)
{}

PbFirmwareVersion::~PbFirmwareVersion() = default;

PbFirmwareVersion& PbFirmwareVersion::operator=(const PbFirmwareVersion& other)
{
    copyFrom(other);
    return *this;
}

bool PbFirmwareVersion::hasFirmwareName() const
{
    return read().has_firmwarename();
}

const char* PbFirmwareVersion::getFirmwareName() const
{
    // The pointer leads into the message's own string and lasts only until the name changes or the
    // message goes away.
    return read().firmwarename().c_str();
}

void PbFirmwareVersion::setFirmwareName(const char* name)
{
    if (message() == nullptr) {
        return;
    }
    if (name != nullptr) {
        message()->set_firmwarename(name);
    } else {
        message()->clear_firmwarename();
    }
}

std::string PbFirmwareVersion::toString() const
{
    // Major 2, minor 1, no hotfix and rc 3 give "v2.1.0b3".
    return "v" + std::to_string(getMajorVersion()) + "." + std::to_string(getMinorVersion()) + "." +
           std::to_string(getHotfixNumber()) + "b" + std::to_string(getRcNumber());
}

bool PbFirmwareVersion::operator==(const PbFirmwareVersion& other) const
{
    // An absent name reads "", so it equals a present but empty one.
    return sameVersion(other) && std::strcmp(getFirmwareName(), other.getFirmwareName()) == 0;
}

bool PbFirmwareVersion::operator!=(const PbFirmwareVersion& other) const
{
    return !(*this == other);
}

}  // namespace PbUid2
