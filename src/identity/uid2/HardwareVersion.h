#pragma once

#include "identity/uid2/HardwareVersionInterface.h"

namespace Uid2 {

// A hardware version held in memory; all six parts 0 after construction.
// Never fails.
class HardwareVersion : public HardwareVersionInterface
{
public:
    HardwareVersion() = default;
    ~HardwareVersion() override;

    [[nodiscard]] ErrorCode getModdingVariant(unsigned char* value) const override;
    [[nodiscard]] ErrorCode setModdingVariant(unsigned char value) override;
    [[nodiscard]] ErrorCode getProductVariant(unsigned char* value) const override;
    [[nodiscard]] ErrorCode setProductVariant(unsigned char value) override;
    [[nodiscard]] ErrorCode getThdVariant(unsigned char* value) const override;
    [[nodiscard]] ErrorCode setThdVariant(unsigned char value) override;
    [[nodiscard]] ErrorCode getSmdVariant(unsigned char* value) const override;
    [[nodiscard]] ErrorCode setSmdVariant(unsigned char value) override;
    [[nodiscard]] ErrorCode getMinorVersion(unsigned char* value) const override;
    [[nodiscard]] ErrorCode setMinorVersion(unsigned char value) override;
    [[nodiscard]] ErrorCode getMajorVersion(unsigned char* value) const override;
    [[nodiscard]] ErrorCode setMajorVersion(unsigned char value) override;

    // "V", major and minor in decimal, "_", then 'A' plus the SMD, THD,
    // product and modding variant: major 1, minor 2 and no variants read
    // "V12_AAAA". Cut to the buffer.
    void getAsString(char* buffer, unsigned char size) const;

private:
    enum Part { modding, product, thd, smd, minor, major, partCount };

    [[nodiscard]] ErrorCode get(Part part, unsigned char* value) const;
    [[nodiscard]] ErrorCode set(Part part, unsigned char value);

    unsigned char parts_[partCount] = {};
};

}  // namespace Uid2
