#pragma once

#include "identity/uid2/BuildJobInfoInterface.h"

namespace Uid2 {

// Build-job information held in memory; number 0 and empty names after
// construction. Longer names are cut to their field width.
class BuildJobInfo : public BuildJobInfoInterface
{
public:
    BuildJobInfo() = default;
    ~BuildJobInfo() override;

    [[nodiscard]] ErrorCode getJobNumber(uint32_t* value) const override;
    [[nodiscard]] ErrorCode setJobNumber(uint32_t value) override;
    [[nodiscard]] ErrorCode getJobName(char* buffer, unsigned int size) const override;
    [[nodiscard]] ErrorCode setJobName(const char* name) override;
    [[nodiscard]] ErrorCode getReferenceName(char* buffer, unsigned int size) const override;
    [[nodiscard]] ErrorCode setReferenceName(const char* name) override;

private:
    uint32_t jobNumber_ = 0;
    // One more byte each for the terminator.
    char jobName_[kJobNameSize + 1] = {};
    char referenceName_[kReferenceNameSize + 1] = {};
};

}  // namespace Uid2
