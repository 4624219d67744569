#pragma once

#include "routing/M21148RegisterAccessInterface.h"
#include "runtime/LoggedFault.h"

#include <string>

class Log;
class SpiDevice;

// The M21148's SPI frame: a two-bit command, the eight address bits, then
// the data, all most significant bit first. A read answers after one
// turnaround bit; a write's data follows the address without a gap and is
// padded with zero bits to whole bytes. Every frame is followed by a one-byte
// transfer on the glitch device, inside the chip device's lock, so no other
// frame can come between the two. The frame's result is the access's: the
// chip has taken or given its bits by the glitch transfer. A glitch device
// that fails is logged when that starts and when it ends (a Warning and a
// Notice naming the chip), never once a frame; the chip device's lock
// guards that state.
class M21148SpiRegisterAccess : public M21148RegisterAccessInterface
{
public:
    static constexpr unsigned char ReadCommand = 3;
    static constexpr unsigned char WriteCommand = 2;
    // A frame holds at most kMaxFrame bytes: two of command and address.
    static constexpr unsigned int kMaxFrame = 512;
    static constexpr unsigned int kMaxReadCount = kMaxFrame - 2;
    static constexpr unsigned int kMaxWriteCount = 256;
    // Counts of 0 or beyond the frame are refused without a transfer.
    static constexpr unsigned int kBadCount = 2;

    // Neither device is owned. The chip's name begins the glitch device's
    // log lines, which go to the process's log unless a test brings its own.
    M21148SpiRegisterAccess(SpiDevice* chip, SpiDevice* glitch, const std::string& name = "M21148",
                            Log* log = nullptr);

    [[nodiscard]] ErrorCode readByte(unsigned char address, unsigned char* out) override;
    [[nodiscard]] ErrorCode readBytes(unsigned char address, unsigned char* out,
                                      unsigned int count) override;
    [[nodiscard]] ErrorCode writeByte(unsigned char address, unsigned char value) override;
    [[nodiscard]] ErrorCode writeAndVerifyByte(unsigned char address, unsigned char value) override;
    [[nodiscard]] ErrorCode writeBytes(unsigned char address, unsigned char* data,
                                       unsigned int count) override;

private:
    void glitch();

    SpiDevice* chip_;
    SpiDevice* glitch_;
    Log* log_;
    LoggedFault glitchFault_;
};
