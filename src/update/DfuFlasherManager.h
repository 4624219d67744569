#pragma once

#include "runtime/ErrorCode.h"
#include "runtime/ExternalProcess.h"
#include "runtime/Mutex.h"
#include "update/Semaphore.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The one serial-bootloader flasher of the controller's serial port, shared
// by all slots: one holder at a time. The flasher runs stm32flash
// ("/usr/bin/stm32flash", under the system root) on the port and turns
// its end into 0 (exit status 0) or 1 (anything else).
class DfuFlasherManager
{
public:
    static constexpr const char* kProgram = "/usr/bin/stm32flash";
    static constexpr const char* kBaudRate = "115200";
    // 115200 baud, 11 bits a byte (start, 8 data, even parity, stop).
    static constexpr unsigned int kLineBytesPerSecond = 10473;
    // A program still running after three times its image's line time and
    // this much is hung: it is killed, so it cannot hold every board.
    static constexpr std::chrono::milliseconds kGraceTime{30000};

    class DfuFlasher
    {
    public:
        DfuFlasher(const char* devicePath, std::chrono::milliseconds graceTime);
        virtual ~DfuFlasher();
        DfuFlasher(const DfuFlasher&) = delete;
        DfuFlasher& operator=(const DfuFlasher&) = delete;

        // startAddress: "0x" and 1 to 8 hexadecimal digits, else 1 and
        // nothing runs. Verify has stm32flash read the image back.
        [[nodiscard]] ErrorCode write(const std::string& imagePath, const std::string& startAddress,
                                      uint32_t length, bool verify);
        // Only whether the bootloader answers counts.
        [[nodiscard]] ErrorCode getCpuInfo();
        [[nodiscard]] ErrorCode startExecution();

        static bool isValidStartAddress(const std::string& startAddress);

    private:
        [[nodiscard]] ErrorCode run(const std::vector<std::string>& arguments,
                                    uint32_t imageLength);

        std::string devicePath_;
        std::chrono::milliseconds graceTime_;
        ExternalProcess process_;
    };

    explicit DfuFlasherManager(const char* devicePath,
                               std::chrono::milliseconds graceTime = kGraceTime);
    virtual ~DfuFlasherManager();
    DfuFlasherManager(const DfuFlasherManager&) = delete;
    DfuFlasherManager& operator=(const DfuFlasherManager&) = delete;

    // Waits, without a time-out, while another holder has the port.
    std::shared_ptr<DfuFlasher> acquireDfuFlasher();

private:
    Mutex mutex_;
    Semaphore semaphore_{1};
    const char* devicePath_;
    std::chrono::milliseconds graceTime_;
};
