#pragma once

#include "identity/uid2/FileInfoInterface.h"

namespace Uid2 {

// A package length held in memory; 0 after construction.
class FileInfo : public FileInfoInterface
{
public:
    FileInfo() = default;
    ~FileInfo() override;

    [[nodiscard]] ErrorCode getLength(uint32_t* value) const override;
    [[nodiscard]] ErrorCode setLength(uint32_t value) override;

private:
    uint32_t length_ = 0;
};

}  // namespace Uid2
