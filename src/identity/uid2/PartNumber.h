#pragma once

#include "identity/uid2/PartNumberInterface.h"

namespace Uid2 {

// A part number held in memory; 0 after construction. Never fails.
class PartNumber : public PartNumberInterface
{
public:
    PartNumber() = default;
    explicit PartNumber(unsigned long long value) : value_(value) {}
    ~PartNumber() override;

    [[nodiscard]] ErrorCode getRaw(unsigned long long* value) const override;
    [[nodiscard]] ErrorCode setRaw(unsigned long long value) override;

    // Decimal, followed by one blank ("12345678 "), cut to the buffer.
    void getAsString(char* buffer, unsigned char size) const;

private:
    unsigned long long value_ = 0;
};

}  // namespace Uid2
