#pragma once

#include "identity/uid2/VersionInterface.h"

#include <cstdint>

namespace Uid2 {

// A package version held in memory; 0.0.0 rc 0 after construction.
class Version : public VersionInterface
{
public:
    Version() = default;
    ~Version() override;

    [[nodiscard]] ErrorCode getMajor(unsigned char* value) const override;
    [[nodiscard]] ErrorCode setMajor(unsigned char value) override;
    [[nodiscard]] ErrorCode getMinor(unsigned char* value) const override;
    [[nodiscard]] ErrorCode setMinor(unsigned char value) override;
    [[nodiscard]] ErrorCode getHotfix(unsigned char* value) const override;
    [[nodiscard]] ErrorCode setHotfix(unsigned char value) override;
    [[nodiscard]] ErrorCode getRc(unsigned char* value) const override;
    [[nodiscard]] ErrorCode setRc(unsigned char value) override;

    // Major in bits 0-7, minor 8-15, hotfix 16-23, rc 24-31.
    uint32_t getRawVersion() const;
    // "v%d.%d.%db%d" (major, minor, hotfix, rc), cut to the buffer.
    void getAsString(char* buffer, unsigned char size) const;

private:
    unsigned char major_ = 0;
    unsigned char minor_ = 0;
    unsigned char hotfix_ = 0;
    unsigned char rc_ = 0;
};

}  // namespace Uid2
