#pragma once

#include "runtime/OsMutex.h"
#include "runtime/hw/DeviceFile.h"
#include "runtime/hw/SmiInterface.h"

#include <cstdint>

// The SMI bus over its character device, one register access per ioctl.
// Results: 0 success, 1 the node is not open or the ioctl failed.
class LinuxSmiBus : public DeviceFile, public SmiInterface
{
public:
    static constexpr unsigned kReadRequest = 0x80041321;   // _IOR(0x13, 0x21, 4 bytes)
    static constexpr unsigned kWriteRequest = 0x40041342;  // _IOW(0x13, 0x42, 4 bytes)

    // Opens the node; a failure is not reported here: every access then fails.
    explicit LinuxSmiBus(const char* path);
    LinuxSmiBus(const LinuxSmiBus&) = delete;
    LinuxSmiBus& operator=(const LinuxSmiBus&) = delete;

    [[nodiscard]] ErrorCode read(uint8_t device, uint8_t registerAddress, uint16_t* value) override;
    [[nodiscard]] ErrorCode write(uint8_t device, uint8_t registerAddress, uint16_t value) override;
    void lock() override;
    void unlock() override;

    // Bits 21-25 device, 16-20 register, 0-15 value.
    static uint32_t commandWord(uint8_t device, uint8_t registerAddress, uint16_t value);

private:
    // The node's own byte transfers are no bus operation: out of the bus's
    // face, yet declared here so the bus forms do not hide them.
    using DeviceFile::read;
    using DeviceFile::write;

    Os::Mutex mutex_;
};
