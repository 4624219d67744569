#pragma once

#include "sim/I2cChip.h"

#include <cstdint>
#include <mutex>

namespace sim {

// A chip whose 256 byte registers are reached through a pointer: the first
// byte of a write after a START sets it, and every byte written or read moves
// it on. A model says what its registers do through the hooks, which run
// with mutex_ held; by default a register keeps what is written.
class PointerRegisterChip : public I2cChip
{
public:
    static constexpr uint32_t kRegisterCount = 256;

    bool start(uint8_t address7, bool read) override;
    bool write(const uint8_t* data, size_t length) override;
    void read(uint8_t* data, size_t length) override;
    bool poke(uint32_t registerAddress, uint8_t value) override;
    bool peek(uint32_t registerAddress, uint8_t* value) override;

protected:
    // A byte the bus wrote, a byte the bus reads.
    virtual void store(uint8_t reg, uint8_t value) { registers_[reg] = value; }
    virtual uint8_t fetch(uint8_t reg) { return registers_[reg]; }
    // The control socket's and the tests' access: the register as held.
    virtual void pokeRegister(uint8_t reg, uint8_t value) { registers_[reg] = value; }
    virtual uint8_t peekRegister(uint8_t reg) { return registers_[reg]; }

    std::mutex mutex_;
    uint8_t registers_[kRegisterCount] = {};

private:
    uint8_t pointer_ = 0;
    bool expectPointer_ = false;
};

}  // namespace sim
