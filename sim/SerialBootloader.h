#pragma once

#include "sim/McuFlash.h"
#include "sim/TransactionLog.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

// The controller's serial port "/dev/ttymxc1", shared by every slot, with
// the serial bootloader of the board that booted into it at the other end:
// a pseudo-terminal whose program end is linked at <root>/sim/ttymxc1.
//
// It speaks the microcontroller's bootloader protocol as Debian's
// stm32flash does: 0x7F (answered ACK 0x79 once, after a boot), then
// commands as a byte and its complement: GET (0x00), GET VERSION (0x01),
// GET ID (0x02, an STM32F10x high-density part, 0x414), READ MEMORY (0x11),
// GO (0x21), WRITE MEMORY (0x31), ERASE (0x43) or EXTENDED ERASE (0x44:
// GET lists one of them, both are served), each checked by its XOR sums
// and answered ACK or NACK 0x1F. Flash is 512 KiB at 0x08000000 in 2 KiB
// pages (the booted board's McuFlash), RAM 64 KiB at 0x20000000.
//
// While no board is in its bootloader, or while the line is silent, what
// arrives is read and dropped. Paced, the line runs at 115200 baud 8E1:
// every byte takes 11 bits each way. Each command is a transaction-log
// line ("bootloader IB1 write 08000000 256").
class SerialBootloader
{
public:
    static constexpr const char* kSystemPath = "/dev/ttymxc1";
    static constexpr uint16_t kProductId = 0x414;
    static constexpr uint32_t kFlashBase = 0x08000000;
    static constexpr uint32_t kFlashSize = 512 * 1024;
    static constexpr uint32_t kPageSize = 2048;
    static constexpr uint32_t kRamBase = 0x20000000;
    static constexpr uint32_t kRamSize = 64 * 1024;
    static constexpr unsigned kBitsPerByte = 11;
    static constexpr unsigned kBaudRate = 115200;

    struct Settings
    {
        // Reads and drops everything.
        bool silent = false;
        // At the line's speed (else as fast as the pseudo-terminal goes).
        bool paced = false;
        // GET lists EXTENDED ERASE instead of ERASE.
        bool extendedErase = false;
    };

    // Called when GO starts the code at an address (on the line's thread,
    // no lock held).
    using GoHandler = std::function<void(uint32_t address)>;

    SerialBootloader(std::string linkPath, TransactionLog& log);
    ~SerialBootloader();
    SerialBootloader(const SerialBootloader&) = delete;
    SerialBootloader& operator=(const SerialBootloader&) = delete;

    // Opens the pseudo-terminal, links it and serves it; false on failure.
    bool start();
    void stop();
    const std::string& getLinkPath() const { return linkPath_; }

    // The board (by slot name) whose bootloader now answers: it starts
    // waiting for 0x7F. Another board's bootloader stops answering.
    void attach(const std::string& board, std::shared_ptr<McuFlash> flash, GoHandler onGo);
    // Nothing answers once that board leaves its bootloader.
    void detach(const std::string& board);
    std::string getAttached() const;

    void setSettings(const Settings& settings);
    Settings getSettings() const;

private:
    class Line;

    void serve();
    void runCommand(Line& line, uint8_t command);
    // Each command once its complement arrived; false: the line was dropped.
    bool get(Line& line);
    bool getVersion(Line& line);
    bool getId(Line& line);
    bool readMemory(Line& line);
    bool writeMemory(Line& line);
    bool erase(Line& line);
    bool extendedErase(Line& line);
    bool go(Line& line);
    // The four address bytes and their XOR; false when they do not check.
    bool readAddress(Line& line, uint32_t* address);
    bool readRange(uint32_t address, uint32_t length, uint8_t* out);
    bool writeRange(uint32_t address, const uint8_t* data, uint32_t length);
    void note(const std::string& what);

    const std::string linkPath_;
    TransactionLog& log_;

    // Guards the attached board, its flash, the RAM and the settings.
    mutable std::mutex mutex_;
    std::string board_;
    std::shared_ptr<McuFlash> flash_;
    GoHandler onGo_;
    // Bumped by every attach and detach: a command of an earlier boot is
    // not answered.
    unsigned generation_ = 0;
    bool initialized_ = false;
    Settings settings_;
    std::vector<uint8_t> ram_;

    int master_ = -1;
    int slave_ = -1;
    int wake_ = -1;
    std::thread thread_;
};

}  // namespace sim
