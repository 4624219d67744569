/*
 * Converts between value objects and the 96 raw bytes of one stored option. load fills data_ from
 * storage, the getters decode parts of it into the caller's objects, the setters encode parts into
 * it, and save writes a header and then the whole block. A setter changes only memory, so its
 * effect reaches storage with the next save. A chain of calls to a value object stops at the first
 * failure.
 */
#include "identity/uid2/FirmwarePackage.h"

#include <cstring>

namespace Uid2 {
namespace Options {

namespace {

// Byte offsets in the option's data.
enum Layout : unsigned int {
    // These offsets fix the stored format, so moving one makes options already saved read wrongly.
    // Bytes 10 and 11 have no name: the setters leave them alone, and save writes back what load
    // brought.
    kRc = 0,
    kHotfix = 1,
    kMinor = 2,
    kMajor = 3,
    kDate = 4,
    kVcsType = 8,
    kFlags = 9,
    kLength = 12,
    kJobNumber = 16,
    kJobName = 20,
    kVcsData = 56,
    kReferenceName = 72,
};

// Presence flags; readers do not test them.
constexpr unsigned char kLengthWritten = 0x01;
// Two bits, 0x02 and 0x04, set together by setBuildJobInfo.
constexpr unsigned char kBuildJobWritten = 0x06;

// The date word's bit fields: shift and width.
struct Field
{
    unsigned int shift;
    unsigned int width;

    uint32_t get(uint32_t word) const { return (word >> shift) & ((1u << width) - 1); }
    // Masks before shifting, so an oversized value loses its high bits instead of spilling over
    // the next field: year 5000 is stored as 904.
    uint32_t put(uint32_t value) const { return (value & ((1u << width) - 1)) << shift; }
};
// The widths add up to 32, so the fields fill the word without overlap. 15 March 2024 10:30 packs
// to 0x7E837A9E, and the hour comes back as (word >> 6) & 31 = 10.
constexpr Field kMinute{0, 6};
constexpr Field kHour{6, 5};
constexpr Field kDay{11, 5};
constexpr Field kMonth{16, 4};
constexpr Field kYear{20, 12};

constexpr unsigned int kRefused = 2;

// Keeps the callee's word and pushes 2 on it; a success becomes plain ErrorCode::ok.
[[nodiscard]] ErrorCode checked(ErrorCode result)
{
    if (result.hasError()) {
        return result.addError(kRefused);
    }
    return ErrorCode::ok;
}

// A text field of the data, which holds no terminator when it is full.
template <unsigned int Width>
struct TextField
{
    char text[Width + 1] = {};
    explicit TextField(const unsigned char* field) { std::memcpy(text, field, Width); }
};

}  // namespace

FirmwarePackage::~FirmwarePackage() = default;

// Copies bytes because data_ has no alignment guarantee for a uint32_t. The value is in the
// processor's byte order, and offset + 4 must not pass the end of data_.
uint32_t FirmwarePackage::word(unsigned int offset) const
{
    uint32_t value = 0;
    std::memcpy(&value, data_ + offset, sizeof(value));
    return value;
}

void FirmwarePackage::setWord(unsigned int offset, uint32_t value)
{
    std::memcpy(data_ + offset, &value, sizeof(value));
}

ErrorCode FirmwarePackage::getVersion(VersionInterface* value) const
{
    ErrorCode result = checked(value->setRc(data_[kRc]));
    if (!result.hasError()) {
        result = checked(value->setHotfix(data_[kHotfix]));
    }
    if (!result.hasError()) {
        result = checked(value->setMinor(data_[kMinor]));
    }
    if (!result.hasError()) {
        result = checked(value->setMajor(data_[kMajor]));
    }
    return result;
}

// The value's getters write straight into data_, so a failure at minor leaves the new rc and
// hotfix beside the old major.
ErrorCode FirmwarePackage::setVersion(const VersionInterface* value)
{
    ErrorCode result = checked(value->getRc(&data_[kRc]));
    if (!result.hasError()) {
        result = checked(value->getHotfix(&data_[kHotfix]));
    }
    if (!result.hasError()) {
        result = checked(value->getMinor(&data_[kMinor]));
    }
    if (!result.hasError()) {
        result = checked(value->getMajor(&data_[kMajor]));
    }
    return result;
}

// A date never set is a zero word, which decodes to month 0 and day 0; Date refuses that with 1
// and checked pushes 2.
ErrorCode FirmwarePackage::getDate(DateInterface* value) const
{
    const uint32_t date = word(kDate);
    return checked(value->set(
        static_cast<unsigned short>(kYear.get(date)), static_cast<unsigned char>(kMonth.get(date)),
        static_cast<unsigned char>(kDay.get(date)), static_cast<unsigned char>(kHour.get(date)),
        static_cast<unsigned char>(kMinute.get(date))));
}

ErrorCode FirmwarePackage::setDate(const DateInterface* value)
{
    unsigned short year = 0;
    unsigned char month = 0;
    unsigned char day = 0;
    unsigned char hour = 0;
    unsigned char minute = 0;
    // All five parts are gathered first and packed in one write, so a failing getter leaves the
    // stored date as it was.
    ErrorCode result = checked(value->getYear(&year));
    if (!result.hasError()) {
        result = checked(value->getMonth(&month));
    }
    if (!result.hasError()) {
        result = checked(value->getDay(&day));
    }
    if (!result.hasError()) {
        result = checked(value->getHour(&hour));
    }
    if (!result.hasError()) {
        result = checked(value->getMinute(&minute));
    }
    if (!result.hasError()) {
        setWord(kDate, kYear.put(year) | kMonth.put(month) | kDay.put(day) | kHour.put(hour) |
                           kMinute.put(minute));
    }
    return result;
}

ErrorCode FirmwarePackage::getFileInfo(FileInfoInterface* value) const
{
    return checked(value->setLength(word(kLength)));
}

ErrorCode FirmwarePackage::setFileInfo(const FileInfoInterface* value)
{
    uint32_t length = 0;
    ErrorCode result = checked(value->getLength(&length));
    if (!result.hasError()) {
        // Reached only when the getter succeeded; |= keeps the build job bits.
        setWord(kLength, length);
        data_[kFlags] |= kLengthWritten;
    }
    return result;
}

ErrorCode FirmwarePackage::getVersionControlSystemInfo(
    VersionControlSystemInfoInterface* value) const
{
    using Info = VersionControlSystemInfoInterface;
    const unsigned char type = data_[kVcsType];
    switch (type) {
        case Info::svnRevision: {
            ErrorCode result = checked(value->setType(Info::svnRevision));
            return result.hasError() ? result : checked(value->setSvnRevision(word(kVcsData)));
        }
        case Info::gitHash: {
            ErrorCode result = checked(value->setType(Info::gitHash));
            return result.hasError() ? result : checked(value->setGitHash(data_ + kVcsData));
        }
        case Info::artifactoryMd5: {
            ErrorCode result = checked(value->setType(Info::artifactoryMd5));
            return result.hasError() ? result : checked(value->setArtifactoryMd5(data_ + kVcsData));
        }
        default:
            // None, or a type this code does not know: nothing to copy.
            return checked(value->setType(Info::none));
    }
}

ErrorCode FirmwarePackage::setVersionControlSystemInfo(
    const VersionControlSystemInfoInterface* value)
{
    using Info = VersionControlSystemInfoInterface;
    Info::Type type = Info::none;
    ErrorCode result = checked(value->getType(&type));
    if (result.hasError()) {
        return result;
    }
    // For none the data bytes stay as they are, since getVersionControlSystemInfo reads them only
    // for a type it knows. A revision replaces just the first 4 of them.
    switch (type) {
        case Info::svnRevision: {
            uint32_t revision = 0;
            result = checked(value->getSvnRevision(&revision));
            if (!result.hasError()) {
                setWord(kVcsData, revision);
            }
            break;
        }
        case Info::gitHash:
            result = checked(value->getGitHash(data_ + kVcsData));
            break;
        case Info::artifactoryMd5:
            result = checked(value->getArtifactoryMd5(data_ + kVcsData));
            break;
        default:
            type = Info::none;
            break;
    }
    if (!result.hasError()) {
        // Written last, so after a failed getter the old type byte stays.
        data_[kVcsType] = type;
    }
    return result;
}

ErrorCode FirmwarePackage::getBuildJobInfo(BuildJobInfoInterface* value) const
{
    const TextField<BuildJobInfoInterface::kJobNameSize> name(data_ + kJobName);
    const TextField<BuildJobInfoInterface::kReferenceNameSize> reference(data_ + kReferenceName);
    ErrorCode result = checked(value->setJobNumber(word(kJobNumber)));
    if (!result.hasError()) {
        result = checked(value->setJobName(name.text));
    }
    if (!result.hasError()) {
        result = checked(value->setReferenceName(reference.text));
    }
    return result;
}

ErrorCode FirmwarePackage::setBuildJobInfo(const BuildJobInfoInterface* value)
{
    uint32_t number = 0;
    char name[BuildJobInfoInterface::kJobNameSize + 1] = {};
    char reference[BuildJobInfoInterface::kReferenceNameSize + 1] = {};
    // Everything is read into locals first; data_ changes only once all three getters have
    // succeeded.
    ErrorCode result = checked(value->getJobNumber(&number));
    if (!result.hasError()) {
        result = checked(value->getJobName(name, sizeof(name)));
    }
    if (!result.hasError()) {
        result = checked(value->getReferenceName(reference, sizeof(reference)));
    }
    if (!result.hasError()) {
        setWord(kJobNumber, number);
        // Padded with NUL bytes to the field width.
        std::memset(data_ + kJobName, 0, BuildJobInfoInterface::kJobNameSize);
        // strnlen stops at the field width, so a full name is stored without a terminator. Without
        // the memset above, "dev" written over "nightly" would read back as "devhtly".
        std::memcpy(data_ + kJobName, name, strnlen(name, BuildJobInfoInterface::kJobNameSize));
        std::memset(data_ + kReferenceName, 0, BuildJobInfoInterface::kReferenceNameSize);
        std::memcpy(data_ + kReferenceName, reference,
                    strnlen(reference, BuildJobInfoInterface::kReferenceNameSize));
        data_[kFlags] |= kBuildJobWritten;
    }
    return result;
}

ErrorCode FirmwarePackage::load(RandomAccessStorageInterface* data)
{
    // Unlike in save, the storage's own word is dropped and a new one made.
    if (data->read(0, data_, kDataLength).hasError()) {
        return ErrorCode(kAccessFailed);
    }
    return ErrorCode::ok;
}

ErrorCode FirmwarePackage::save(RandomAccessStorageInterface* data, HeaderAccessor* header) const
{
    // The header goes first: when it fails, its word is returned unchanged and no data is written.
    ErrorCode headed = writeHeader(header, kOptionId, 0, kDataLength);
    if (headed.hasError()) {
        return headed;
    }
    ErrorCode written = data->write(0, data_, kDataLength);
    if (written.hasError()) {
        return written.addError(kAccessFailed);
    }
    return ErrorCode::ok;
}

}  // namespace Options
}  // namespace Uid2
