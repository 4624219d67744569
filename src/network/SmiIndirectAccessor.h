#pragma once

#include "runtime/hw/SmiInterface.h"

#include <cstdint>

// Reaches the registers behind a command/data register pair of a lower SMI
// interface (clause-22 command words): a switch strapped for multi-chip
// addressing, or the PHY command and data registers inside a switch.
//
// The accessor has no lock of its own: lock() takes the lower interface's,
// so every accessor stacked on one bus shares the bus mutex, and a guard on
// the outermost accessor keeps a whole sequence on one thread.
//
// Results: the lower interface's words unchanged; 2 when the busy bit did not
// clear within maxPolls reads of the command register.
class SmiIndirectAccessor : public SmiInterface
{
public:
    struct Settings
    {
        uint8_t smiAddress;  // where the command and data registers answer
        uint8_t commandRegister;
        uint8_t dataRegister;
        uint8_t maxPolls;  // command-register reads while busy; 0: do not wait
    };

    // {0, 0, 1, 20}.
    static const Settings defaultSettings;

    explicit SmiIndirectAccessor(SmiInterface* lower);
    SmiIndirectAccessor(SmiInterface* lower, const Settings* settings);

    void lock() override;
    void unlock() override;

    [[nodiscard]] ErrorCode read(uint8_t device, uint8_t registerAddress, uint16_t* value) override;
    [[nodiscard]] ErrorCode write(uint8_t device, uint8_t registerAddress, uint16_t value) override;

    [[nodiscard]] ErrorCode readCommandRegister(uint16_t* value);
    [[nodiscard]] ErrorCode writeCommandRegisterForRead(uint8_t device, uint8_t registerAddress);
    [[nodiscard]] ErrorCode writeCommandRegisterForWrite(uint8_t device, uint8_t registerAddress);
    [[nodiscard]] ErrorCode readDataRegister(uint16_t* value);
    [[nodiscard]] ErrorCode writeDataRegister(uint16_t value);
    [[nodiscard]] ErrorCode waitForOperationCompletion();

    // The clause-22 command words (busy bit included).
    static uint16_t readCommand(uint8_t device, uint8_t registerAddress);
    static uint16_t writeCommand(uint8_t device, uint8_t registerAddress);

    const Settings& getSettings() const { return settings_; }

private:
    SmiInterface* lower_;
    // A copy: the four bytes cost nothing and no caller's table can go away
    // under the accessor.
    Settings settings_;
};
