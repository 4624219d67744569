#pragma once

#include "runtime/ErrorCode.h"

#include <cstdint>

// The command word of the indirect SMI accessors and the busy wait on it,
// shared by the clause-22 and the clause-45 form.
//
//   bit 15     busy: set by every command, cleared by the chip when done
//   bit 12     1 clause 22, 0 clause 45
//   bits 11:10 operation
//   bits 9:5   device
//   bits 4:0   register (clause 22) or device type (clause 45)
class SmiCommandWord
{
public:
    static constexpr uint16_t kBusy = 0x8000;
    static constexpr uint16_t kClause22Read = 0x9800;
    static constexpr uint16_t kClause22Write = 0x9400;
    static constexpr uint16_t kClause45AddressSet = 0x8000;
    static constexpr uint16_t kClause45Write = 0x8400;
    static constexpr uint16_t kClause45Read = 0x8C00;
    static constexpr unsigned kTimedOut = 2;

    static uint16_t make(uint16_t fixedBits, uint8_t device, uint8_t low)
    {
        return static_cast<uint16_t>(fixedBits | (device & 0x1F) << 5 | (low & 0x1F));
    }

    // Reads the command register (readCommand(uint16_t*) -> ErrorCode) back to
    // back until the busy bit is clear, at most maxPolls times; 0 polls is
    // success without a read. A failed read ends it with its word, a bit that
    // stays set with code 2.
    template <typename ReadCommand>
    [[nodiscard]] static ErrorCode waitWhileBusy(uint8_t maxPolls, ReadCommand readCommand)
    {
        if (maxPolls == 0) {
            return ErrorCode(ErrorCode::ok);
        }
        for (unsigned poll = 0; poll < maxPolls; ++poll) {
            uint16_t word = 0;
            ErrorCode result = readCommand(&word);
            if (result.hasError()) {
                return result;
            }
            if ((word & kBusy) == 0) {
                return ErrorCode(ErrorCode::ok);
            }
        }
        return ErrorCode(kTimedOut);
    }
};
