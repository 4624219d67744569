#pragma once

#include "runtime/hw/I2cBus.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

// A chip whose register reads take a while, as on a busy bus: two
// read-modify-writes of one register from two threads overlap unless the
// driver keeps them apart. Safe to use from several threads; the registers
// are read back with at().
class SlowRegisterBus : public I2cBus
{
public:
    // Long enough for another thread's access to fall into the gap.
    static constexpr std::chrono::microseconds kReadTime{200};

    void lock() override { mutex_.lock(); }
    void unlock() override { mutex_.unlock(); }
    ErrorCode reset() override { return ErrorCode(ErrorCode::ok); }
    ErrorCode read(uint8_t, uint32_t reg, uint8_t* data, uint32_t length, const Settings*) override
    {
        {
            std::lock_guard<std::recursive_mutex> guard(mutex_);
            for (uint32_t i = 0; i < length; ++i) {
                data[i] = registers_[reg + i];
            }
        }
        // Time passes on purpose: the value read is stale by the time it is
        // written back, unless the bus is held across both.
        std::this_thread::sleep_for(kReadTime);
        return ErrorCode(ErrorCode::ok);
    }
    ErrorCode write(uint8_t, uint32_t reg, const uint8_t* data, uint32_t length,
                    const Settings*) override
    {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        for (uint32_t i = 0; i < length; ++i) {
            registers_[reg + i] = data[i];
        }
        return ErrorCode(ErrorCode::ok);
    }

    uint8_t at(uint32_t reg)
    {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        return registers_[reg];
    }

private:
    std::recursive_mutex mutex_;  // guards registers_; the bus lock is the same
    std::map<uint32_t, uint8_t> registers_;
};
