#pragma once

#include "identity/uid2/SerialNumberInterface.h"

namespace Uid2 {

// A serial number held in memory; 16 zero bytes after construction. Never
// fails.
class SerialNumber : public SerialNumberInterface
{
public:
    SerialNumber() = default;
    ~SerialNumber() override;

    [[nodiscard]] ErrorCode getRaw(unsigned char* value) const override;
    [[nodiscard]] ErrorCode setRaw(const unsigned char* value) override;

    // The bytes up to the first NUL: at most 16 characters (a 16-character
    // serial has no terminator of its own), cut to the buffer.
    void getAsString(char* buffer, unsigned char size) const;

private:
    unsigned char value_[kSize] = {};
};

}  // namespace Uid2
