#pragma once

#include "identity/uid2/MacAddressInterface.h"

namespace Uid2 {

// A MAC address held in memory; six zero bytes after construction. Never
// fails.
class MacAddress : public MacAddressInterface
{
public:
    MacAddress() = default;
    ~MacAddress() override;

    [[nodiscard]] ErrorCode getRaw(unsigned char* value) const override;
    [[nodiscard]] ErrorCode setRaw(const unsigned char* value) override;

private:
    unsigned char value_[kSize] = {};
};

}  // namespace Uid2
