#pragma once

#include "sim/I2cChip.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace sim {

// A plain register file as most I2C chips are: the first bytes of a write set
// the register pointer, further bytes are stored from there on, and reads
// continue from the pointer; the pointer moves on with every byte.
class RegisterChip : public I2cChip
{
public:
    explicit RegisterChip(unsigned addressBytes = 1, uint32_t registerCount = 256);

    bool write(const uint8_t* data, size_t length) override;
    void read(uint8_t* data, size_t length) override;
    bool poke(uint32_t registerAddress, uint8_t value) override;
    bool peek(uint32_t registerAddress, uint8_t* value) override;

private:
    std::mutex mutex_;
    unsigned addressBytes_;
    std::vector<uint8_t> registers_;
    uint32_t pointer_ = 0;
};

}  // namespace sim
