/*
 * Plays an I2C bus for driver tests. Reads and writes take the same path: note the transfer with
 * the current lock depth, ask `answer` for a code, and touch `registers` only when that code is 0.
 * Tests preset the registers and the answer, then inspect the transfers.
 */
#pragma once

#include "runtime/hw/I2cBus.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// An I2cBus that records each transfer and serves reads from a register map.
// `answer` may fail a transfer; it sees the transfer before it is recorded.
class RecordingI2cBus : public I2cBus
{
public:
    struct Transfer
    {
        bool isRead;
        uint8_t address;
        uint32_t registerAddress;
        uint32_t length;
        std::vector<uint8_t> data;  // written bytes
        int lockDepth;              // how often the bus was held during the transfer
        // Only the pointer is kept; it is good for comparing, and for reading just as long as the
        // caller's settings live.
        const Settings* settings;
    };

    void lock() override { ++depth; }
    void unlock() override { --depth; }
    ErrorCode reset() override { return ErrorCode(ErrorCode::ok); }

    ErrorCode read(uint8_t address, uint32_t registerAddress, uint8_t* data, uint32_t length,
                   const Settings* settings) override
    {
        Transfer t{true, address, registerAddress, length, {}, depth, settings};
        // Recorded before `answer` is asked, so failed transfers are listed too.
        transfers.push_back(t);
        const unsigned code = answer ? answer(t) : 0;
        if (code == 0) {
            for (uint32_t i = 0; i < length; ++i) {
                // A register nobody set reads as 0, and reading it creates its entry.
                data[i] = registers[registerAddress + i];
            }
        }
        return ErrorCode(code);
    }

    ErrorCode write(uint8_t address, uint32_t registerAddress, const uint8_t* data, uint32_t length,
                    const Settings* settings) override
    {
        Transfer t{false, address, registerAddress, length, {}, depth, settings};
        // A write of length 0 leaves `data` untouched and the record's bytes empty.
        if (length > 0) {
            t.data.assign(data, data + length);
        }
        transfers.push_back(t);
        const unsigned code = answer ? answer(t) : 0;
        if (code == 0) {
            for (uint32_t i = 0; i < length; ++i) {
                registers[registerAddress + i] = data[i];
            }
        }
        return ErrorCode(code);
    }

    // Leaves out writes of length 0, which carry no data; reads stay whatever their length.
    std::vector<Transfer> dataTransfers() const
    {
        std::vector<Transfer> result;
        for (const Transfer& t : transfers) {
            if (t.isRead || t.length > 0) {
                result.push_back(t);
            }
        }
        return result;
    }

    std::vector<Transfer> transfers;
    // Keyed by register address alone, so transfers to different device addresses share the same
    // values.
    std::map<uint32_t, uint8_t> registers;
    std::function<unsigned(const Transfer&)> answer;
    int depth = 0;
};
