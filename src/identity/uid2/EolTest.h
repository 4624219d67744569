#pragma once

#include "identity/uid2/EolTestInterface.h"
#include "identity/uid2/Option.h"

namespace Uid2 {
namespace Options {

// Option 20, the end-of-line test id: short data 0, 16 data bytes. Zero
// until loaded.
class EolTest : public EolTestInterface, public Option
{
public:
    static constexpr unsigned char kOptionId = 20;

    EolTest() = default;
    ~EolTest() override;

    [[nodiscard]] ErrorCode getTestId(unsigned char* id) const override;
    [[nodiscard]] ErrorCode setTestId(const unsigned char* id) override;
    [[nodiscard]] ErrorCode getAsString(char* buffer, unsigned char size) const override;

    unsigned char getOptionId() const override { return kOptionId; }
    unsigned char getShortData() const override { return 0; }
    // Code 1 pushed on the storage's word when the bytes cannot be moved.
    [[nodiscard]] ErrorCode load(RandomAccessStorageInterface* data) override;
    [[nodiscard]] ErrorCode save(RandomAccessStorageInterface* data,
                                 HeaderAccessor* header) const override;

private:
    unsigned char id_[kSize] = {};
};

}  // namespace Options
}  // namespace Uid2
