#pragma once

#include "runtime/hw/SmiInterface.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

// An SmiInterface that records each access and serves reads from a register
// map keyed by (device, register). `answer` may fail an access (a non-zero
// code) before it takes effect; `onWrite` sees every write that succeeded,
// after it was stored, so a test can play the chip's side of a command.
class RecordingSmiBus : public SmiInterface
{
public:
    struct Access
    {
        bool isRead;
        uint8_t device;
        uint8_t registerAddress;
        uint16_t value;  // written, or served
        int lockDepth;   // how often the bus was held during the access
    };

    void lock() override { ++depth; }
    void unlock() override { --depth; }

    ErrorCode read(uint8_t device, uint8_t registerAddress, uint16_t* value) override
    {
        Access a{true, device, registerAddress, registers[{device, registerAddress}], depth};
        const unsigned code = answer ? answer(a) : 0;
        accesses.push_back(a);
        if (code == 0) {
            *value = a.value;
        }
        return ErrorCode(code);
    }

    ErrorCode write(uint8_t device, uint8_t registerAddress, uint16_t value) override
    {
        Access a{false, device, registerAddress, value, depth};
        const unsigned code = answer ? answer(a) : 0;
        accesses.push_back(a);
        if (code == 0) {
            registers[{device, registerAddress}] = value;
            if (onWrite) {
                onWrite(a);
            }
        }
        return ErrorCode(code);
    }

    // The written values in order, as (device, register, value).
    std::vector<std::vector<unsigned>> writes() const
    {
        std::vector<std::vector<unsigned>> result;
        for (const Access& a : accesses) {
            if (!a.isRead) {
                result.push_back({a.device, a.registerAddress, a.value});
            }
        }
        return result;
    }

    std::map<std::pair<uint8_t, uint8_t>, uint16_t> registers;
    std::vector<Access> accesses;
    std::function<unsigned(const Access&)> answer;
    std::function<void(const Access&)> onWrite;
    int depth = 0;
};
