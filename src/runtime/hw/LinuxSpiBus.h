#pragma once

#include "runtime/LockGuard.h"
#include "runtime/RecursiveMutex.h"
#include "runtime/hw/DeviceFile.h"
#include "runtime/hw/SpiBus.h"

#include <cstdint>
#include <memory>
#include <string>

// An SPI bus over a Linux spidev node; the caller opens the node with
// DeviceFile::open. Every message holds the bus lock from setting the mode to
// the end of the transfer.
//
// The nodes of one controller (spidev3.0, spidev3.1, spidev3.2) drive one set of
// wires; give them one shared controller lock, so that a sequence held on one
// node (a crosspoint message and the glitch pulse after it) also keeps the
// others out.
class LinuxSpiBus : public DeviceFile, public SpiBus
{
public:
    LinuxSpiBus();
    explicit LinuxSpiBus(std::shared_ptr<RecursiveMutex> controllerLock);

    void lock() override;
    void unlock() override;

    [[nodiscard]] ErrorCode executeTransactions(const Transaction* transactions, unsigned count,
                                                const CommonSettings* settings) override;

    // The mode byte for SPI_IOC_WR_MODE.
    static uint8_t modeByte(const CommonSettings* settings);
    // SPI_IOC_MESSAGE(count).
    static unsigned messageRequest(unsigned count);
    // "/dev/spidev3.1" -> "spidev3": the controller a node belongs to; the
    // node's own name when it does not follow the spidev<bus>.<cs> pattern.
    static std::string controllerOf(const std::string& path);
    // A controller's lock, at its place in the lock order (LockCheck).
    static std::shared_ptr<RecursiveMutex> newControllerLock();

private:
    std::shared_ptr<RecursiveMutex> mutex_;
};
