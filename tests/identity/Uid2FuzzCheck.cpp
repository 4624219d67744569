#include "Uid2FuzzCheck.h"

#include "identity/PbFirmwareVersion.h"
#include "identity/PbPackageVersion.h"
#include "identity/PbUid2.h"

#include <cstring>
#include <memory>

namespace {

// Keeps the reads of the walk from being optimised away.
volatile std::size_t sink = 0;

void use(std::size_t value)
{
    sink = value;
}

void useBytes(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        use(bytes[i]);
    }
}

// Whatever a parse accepted, its encoding parses again into the same
// encoding: nothing read is lost or changed on the second trip.
template <class Message>
std::string checkRoundTrip(const Message& message)
{
    const std::string first = message.SerializePartialAsString();
    if (first.size() != message.ByteSizeLong()) {
        return message.GetTypeName() + ": size differs from the encoding; ";
    }
    Message again;
    if (!again.ParsePartialFromString(first)) {
        return message.GetTypeName() + ": own encoding refused; ";
    }
    if (again.SerializePartialAsString() != first) {
        return message.GetTypeName() + ": second encoding differs; ";
    }
    return "";
}

// Every getter once, then a copy, which must equal its source.
template <class Version>
std::string checkVersion(const Version& version, const char* what)
{
    useBytes(version.getMd5Sum(), version.getMd5SumSize());
    use(version.getDateOfUpdate().getYear() + version.getDateOfUpdate().getMinute());
    use(std::strlen(version.getBuildJob().getJobName()));
    use(std::strlen(version.getReferenceName()));
    use(version.getSvnRevision() + version.getGitHash() + version.getLength());
    use(version.getMajorVersion() + version.getRcNumber());
    // The copy is what is checked.
    const Version copy(version);  // NOLINT(performance-unnecessary-copy-initialization)
    return copy == version ? "" : std::string(what) + ": copy differs; ";
}

std::string checkIdentity(Brennix::Uid2::Uid2& message)
{
    PbUid2::PbUid2 uid(&message);
    use(uid.getPartNumber() + std::strlen(uid.getSerialNumber()) +
        std::strlen(uid.getDeviceName()));
    useBytes(uid.getEolTestId(), uid.getEolTestIdSize());
    for (unsigned char i = 0; i < uid.getMacAddressCount(); ++i) {
        useBytes(uid.getMacAddress(i), uid.getMacAddressSize(i));
    }
    for (unsigned char i = 0; i < uid.getAddonBoardCount(); ++i) {
        const std::unique_ptr<PbUid2::PbAddonBoard> board = uid.getAddonBoard(i);
        use(board->getHwVersion().toSttring().size() + board->getPartNumber() +
            std::strlen(board->getBoardName()));
    }
    // "V", two numbers, "_" and four letters at the least.
    if (uid.getHwVersion().toSttring().size() < 8) {
        return "Uid2: hardware version text too short; ";
    }
    const PbUid2::PbUid2 copy(uid);  // NOLINT(performance-unnecessary-copy-initialization)
    return copy == uid ? "" : "Uid2: copy differs; ";
}

}  // namespace

std::string checkUid2Input(const std::string& bytes)
{
    Brennix::Uid2::Uid2 uid;
    Brennix::Uid2::FirmwareVersion firmware;
    Brennix::Uid2::PackageVersion package;
    std::string failure;
    if (uid.ParsePartialFromString(bytes)) {
        failure += checkRoundTrip(uid);
    }
    if (firmware.ParsePartialFromString(bytes)) {
        failure += checkRoundTrip(firmware);
    }
    if (package.ParsePartialFromString(bytes)) {
        failure += checkRoundTrip(package);
    }
    // What a refused parse left behind is read all the same.
    failure += checkVersion(PbUid2::PbFirmwareVersion(&firmware), "FirmwareVersion");
    failure += checkVersion(PbUid2::PbPackageVersion(&package), "PackageVersion");
    failure += checkIdentity(uid);
    return failure;
}
