#pragma once

#include "identity/uid2/Option.h"
#include "identity/uid2/VersionInfoInterface.h"

#include <cstdint>

namespace Uid2 {
namespace Options {

// Option 10, the firmware package a board runs: short data 0, 96 data bytes
// (version, update date, version-control data, presence flags, length,
// build job, reference name). Zero until loaded or set.
//
// Getters hand the parts to value objects and setters take them from value
// objects; a value object that refuses a part gives its word with 2 pushed.
class FirmwarePackage : public VersionInfoInterface, public Option
{
public:
    static constexpr unsigned char kOptionId = 10;
    static constexpr uint16_t kDataLength = 96;

    FirmwarePackage() = default;
    ~FirmwarePackage() override;

    [[nodiscard]] ErrorCode getVersion(VersionInterface* value) const override;
    [[nodiscard]] ErrorCode getDate(DateInterface* value) const override;
    [[nodiscard]] ErrorCode getFileInfo(FileInfoInterface* value) const override;
    [[nodiscard]] ErrorCode getVersionControlSystemInfo(
        VersionControlSystemInfoInterface* value) const override;
    [[nodiscard]] ErrorCode getBuildJobInfo(BuildJobInfoInterface* value) const override;

    [[nodiscard]] ErrorCode setVersion(const VersionInterface* value);
    // The year keeps its low 12 bits.
    [[nodiscard]] ErrorCode setDate(const DateInterface* value);
    [[nodiscard]] ErrorCode setFileInfo(const FileInfoInterface* value);
    [[nodiscard]] ErrorCode setVersionControlSystemInfo(
        const VersionControlSystemInfoInterface* value);
    [[nodiscard]] ErrorCode setBuildJobInfo(const BuildJobInfoInterface* value);

    unsigned char getOptionId() const override { return kOptionId; }
    unsigned char getShortData() const override { return 0; }
    // A failed read gives a word holding 1.
    [[nodiscard]] ErrorCode load(RandomAccessStorageInterface* data) override;
    [[nodiscard]] ErrorCode save(RandomAccessStorageInterface* data,
                                 HeaderAccessor* header) const override;

private:
    uint32_t word(unsigned int offset) const;
    void setWord(unsigned int offset, uint32_t value);

    unsigned char data_[kDataLength] = {};
};

}  // namespace Options
}  // namespace Uid2
