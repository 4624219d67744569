#pragma once

#include "runtime/hw/SmiInterface.h"

#include <cstdint>

// An SMI bus that counts the register accesses passed on to another, so a
// benchmark can give the accesses per operation next to its time.
class CountingSmiBus : public SmiInterface
{
public:
    explicit CountingSmiBus(SmiInterface* bus) : bus_(bus) {}
    void lock() override { bus_->lock(); }
    void unlock() override { bus_->unlock(); }
    ErrorCode read(uint8_t device, uint8_t registerAddress, uint16_t* value) override
    {
        ++accesses;
        return bus_->read(device, registerAddress, value);
    }
    ErrorCode write(uint8_t device, uint8_t registerAddress, uint16_t value) override
    {
        ++accesses;
        return bus_->write(device, registerAddress, value);
    }
    uint64_t accesses = 0;

private:
    SmiInterface* bus_;
};
