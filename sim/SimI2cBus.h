#pragma once

#include "runtime/RecursiveMutex.h"
#include "runtime/hw/I2cBus.h"
#include "sim/Faults.h"
#include "sim/I2cChip.h"
#include "sim/TransactionLog.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace sim {

// A simulated I2C bus: chip models by 7-bit address behind the same I2cBus
// interface the drivers use. Transfers are broken into the messages an
// i2c-dev adapter would put on the wire (the register address, then the data
// or a read with a repeated start), so a model sees what a real chip sees.
//
// Log lines: "i2c-2 50 W 00 7C 01 02" (a write), "i2c-2 50 W 00 10 R FF FF"
// (a combined read), with " NACK", " TIMEOUT" or " ERROR" when it failed.
// Faults: "i2c-2:50" for one chip, the node path ("/dev/i2c-2") for the bus;
// "missing" on the node makes the bus closed.
class SimI2cBus : public I2cBus
{
public:
    // One message of a transfer, as in struct i2c_msg.
    struct Message
    {
        uint8_t address7;
        bool read;
        bool noStart;  // continues the previous write without a new START
        uint8_t* data;
        size_t length;
    };

    SimI2cBus(const std::string& nodePath, Faults& faults, TransactionLog& log);

    void attach(uint8_t address7, std::shared_ptr<I2cChip> chip);
    void detach(uint8_t address7);
    std::shared_ptr<I2cChip> chipAt(uint8_t address7) const;

    const std::string& getName() const { return name_; }
    const std::string& getNodePath() const { return nodePath_; }
    bool isOpen() const;

    void lock() override;
    void unlock() override;
    ErrorCode reset() override;
    ErrorCode read(uint8_t address, uint32_t registerAddress, uint8_t* data, uint32_t length,
                   const Settings* settings) override;
    ErrorCode write(uint8_t address, uint32_t registerAddress, const uint8_t* data, uint32_t length,
                    const Settings* settings) override;

    // One combined transfer ending in a STOP; 0 or the errno an adapter gives
    // (EREMOTEIO no acknowledge, ETIMEDOUT, EIO, EBADF for a closed bus).
    int transfer(const Message* messages, size_t count);

private:
    ErrorCode toCode(int err) const;

    std::string nodePath_;
    std::string name_;
    Faults& faults_;
    TransactionLog& log_;
    RecursiveMutex mutex_;
    std::map<uint8_t, std::shared_ptr<I2cChip>> chips_;
};

}  // namespace sim
