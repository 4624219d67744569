#pragma once

#include "protocol/DebugProtocolCard.h"
#include "runtime/ErrorCode.h"
#include "runtime/RecursiveMutex.h"

#include <functional>

class Log;
class M21148RegisterAccessInterface;

// The registers of one M21148 lane crosspoint (48 receive and 48 transmit
// lanes) as the motherboard uses them: page selection, the start-up
// sequence, standby, temperature and loss of signal, lane enables, input
// equalisation, output swing and buffer, and the two intermediate switch
// configurations.
//
// Only the debug-protocol transfers lock; every other caller holds lock()
// around each call, so the remembered page and each read-modify-write stay
// whole between threads. Failures are logged (Error, "HW") and returned,
// never retried; arguments out of range give code 2 without a transfer. A
// failed page selection ends every operation before its register access:
// the chip is then on a page not known, where the access would reach
// another register (a strobe written into a crosspoint register, say).
class M21148Driver : public DebugProtocolCard
{
public:
    static constexpr unsigned int INPUT_COUNT = 48;
    static constexpr unsigned int OUTPUT_COUNT = 48;
    static constexpr const char* DEBUG_CHIPNAME = "M21148";
    static constexpr unsigned int kLevelCount = 16;
    static const unsigned char equLvl[kLevelCount];
    // A crosspoint register's value for a transmit lane fed by nothing.
    static constexpr unsigned int kNoInput = 63;
    static constexpr unsigned char kChipCode = 0x0C;
    static constexpr unsigned int kBadArgument = 2;

    // Bits 6-4 of a transmit lane's buffer register; 0 switches it off.
    using M21148_SwingLevel = unsigned char;
    struct M21148_DeemphasisSettings
    {
        unsigned char level;  // bits 2-1
        bool enabled;         // bit 0
    };

    // The access is not owned. The log is the process's unless a test
    // brings its own.
    explicit M21148Driver(M21148RegisterAccessInterface* access, Log* log = nullptr);

    // Writes the page register only when the page differs from the one the
    // chip is known to have selected.
    [[nodiscard]] ErrorCode selectPage(unsigned char page);
    [[nodiscard]] ErrorCode forcePage(unsigned char page);

    // The start-up sequence on page 0, which the caller has forced.
    [[nodiscard]] ErrorCode initM21148Driver();
    [[nodiscard]] ErrorCode setStandby();
    [[nodiscard]] ErrorCode setWakeUp();
    // The raw word of four 4-bit codes; written only on success.
    [[nodiscard]] ErrorCode readTemperature(unsigned short* word);
    // Bit n set: no signal on receive lane n (bits 0-47); unchanged on failure.
    [[nodiscard]] ErrorCode getLos(unsigned long long* los);
    [[nodiscard]] ErrorCode setReceiverEnabled(unsigned int lane, bool enable);
    // level 0-15, an index into equLvl.
    [[nodiscard]] ErrorCode setInputEqu(unsigned char lane, unsigned char level);
    // On: the lane's stored swing level; off: swing 0.
    [[nodiscard]] ErrorCode setTransmitterEnabled(unsigned int lane, bool enable);
    // Stores the level; with apply, switches the transmitter on with it.
    [[nodiscard]] ErrorCode setOutputSwing(unsigned char lane, M21148_SwingLevel level, bool apply);
    [[nodiscard]] ErrorCode setOutputBuffer(unsigned char lane, M21148_DeemphasisSettings settings);
    // Configuration 0: Intermediate Switch Config #1 (page 3); any other #2
    // (page 5). input kNoInput leaves the output lane without an input.
    [[nodiscard]] ErrorCode setCrosspoint(unsigned char configuration, unsigned int input,
                                          unsigned int output);
    // Applies configuration #1 (0) or #2 (other) through the strobe register.
    [[nodiscard]] ErrorCode updateCrosspoint(unsigned char configuration);

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

    // Card and chip are not looked at: the caller picked this driver.
    const char* DebugProtocol__ChipName(unsigned char card, unsigned char chip) override;
    unsigned int DebugProtocol__Read(unsigned char card, unsigned char chip, unsigned char page,
                                     unsigned char address, unsigned char length,
                                     unsigned char* data) override;
    unsigned int DebugProtocol__Write(unsigned char card, unsigned char chip, unsigned char page,
                                      unsigned char address, unsigned char length,
                                      unsigned char* data) override;
    using DebugProtocolCard::DebugProtocol__ChipName;
    using DebugProtocolCard::DebugProtocol__Read;
    using DebugProtocolCard::DebugProtocol__Write;

private:
    [[nodiscard]] ErrorCode writePage(unsigned char page);
    // One debug-protocol transfer under the mutex on the page: length, or 0.
    unsigned int debugTransfer(unsigned char page, unsigned char length,
                               const std::function<ErrorCode()>& move);
    // Logs the failure of a step; the result is passed on.
    [[nodiscard]] ErrorCode logged(ErrorCode result, unsigned int code, const char* message);

    M21148RegisterAccessInterface* access_;
    Log* log_;
    unsigned char page_ = 0;
    // False once a page write failed: the chip may hold any page then, so
    // the next selection writes the page register whatever it names.
    bool pageKnown_ = true;
    RecursiveMutex mutex_{LockPlace::chipDriver};
    unsigned char swing_[OUTPUT_COUNT];
};
