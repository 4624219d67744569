#pragma once

#include "identity/RandomAccessStorageStructureAccessor.h"
#include "runtime/ErrorCode.h"
#include "runtime/hw/RandomAccessStorageInterface.h"

#include <cstdint>

namespace Uid2 {

// One typed block of a record's option list: a 4-byte header (id, short
// data, data length) followed by the data. An option object knows its id and
// loads or saves its data through a window that starts at its first data
// byte, so it can never reach a neighbour's bytes.
class Option
{
public:
    // Multi-byte fields are little-endian, as the record is.
    struct OptionHeader
    {
        unsigned char id;
        unsigned char shortData;
        uint16_t length;
    };
    static constexpr uint32_t kHeaderSize = 4;
    using HeaderAccessor = RandomAccessStorageStructureAccessor<OptionHeader>;

    virtual ~Option() = default;

    virtual unsigned char getOptionId() const = 0;
    virtual unsigned char getShortData() const = 0;
    // Reads the option's data from the window of its data.
    [[nodiscard]] virtual ErrorCode load(RandomAccessStorageInterface* data) = 0;
    // Writes the header (through its accessor) and the data.
    [[nodiscard]] virtual ErrorCode save(RandomAccessStorageInterface* data,
                                         HeaderAccessor* header) const = 0;

protected:
    // Code of a failed load or save, pushed on the storage's word.
    static constexpr unsigned int kAccessFailed = 1;
    // Code of a value object that failed, pushed on its word.
    static constexpr unsigned int kValueFailed = 2;

    // The whole header in one write; code 1 pushed on failure.
    [[nodiscard]] static ErrorCode writeHeader(HeaderAccessor* header, unsigned char id,
                                               unsigned char shortData, uint16_t length);
};

static_assert(sizeof(Option::OptionHeader) == Option::kHeaderSize,
              "the option header is 4 bytes in storage");

}  // namespace Uid2
