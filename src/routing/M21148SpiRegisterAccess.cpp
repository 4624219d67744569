/*
 * Packs register accesses into bit-shifted SPI frames and unpacks the answers. Single-byte calls
 * are multi-byte calls with a count of one, and the verified write is a write followed by a read,
 * so frames are built in just two places. Both hold the chip device's lock from the frame until
 * the glitch transfer is done, and glitch() relies on its caller for that lock.
 */
#include "routing/M21148SpiRegisterAccess.h"

#include "runtime/CpuLog.h"
#include "runtime/OsLockGuard.h"
#include "runtime/hw/SpiDevice.h"

namespace {
constexpr unsigned int kGlitchFails = 1;
}

M21148SpiRegisterAccess::M21148SpiRegisterAccess(SpiDevice* chip, SpiDevice* glitch,
                                                 const std::string& name, Log* log)
    : chip_(chip),
      glitch_(glitch),
      log_(log != nullptr ? log : CpuLog::getLog()),
      glitchFault_("HW", name + " glitch transfer")
{}

ErrorCode M21148SpiRegisterAccess::readByte(unsigned char address, unsigned char* out)
{
    return readBytes(address, out, 1);
}

ErrorCode M21148SpiRegisterAccess::writeByte(unsigned char address, unsigned char value)
{
    return writeBytes(address, &value, 1);
}

ErrorCode M21148SpiRegisterAccess::readBytes(unsigned char address, unsigned char* out,
                                             unsigned int count)
{
    if (count == 0 || count > kMaxReadCount) {
        return ErrorCode(kBadCount);
    }
    unsigned char tx[kMaxFrame] = {};
    unsigned char rx[kMaxFrame] = {};
    // Address 0x25 gives tx[0] = 0xC0 | 0x09 = 0xC9 and tx[1] = 0x40: six address bits in the
    // first byte, two at the top of the second.
    tx[0] = static_cast<unsigned char>((ReadCommand << 6) | (address >> 2));
    tx[1] = static_cast<unsigned char>((address & 3) << 6);
    ErrorCode result;
    {
        Os::LockGuard<SpiDevice> guard(chip_);
        result = chip_->exchange(tx, rx, count + 2);
        glitch();
    }
    // The data starts after the address and one turnaround bit: bit 11.
    for (unsigned int i = 0; i < count; ++i) {
        // The low five bits of one byte and the top three of the next make a value: rx[1] = 0x14
        // and rx[2] = 0xE0 give 0xA0 | 0x07 = 0xA7.
        out[i] = static_cast<unsigned char>(((rx[i + 1] << 3) | (rx[i + 2] >> 5)) & 0xFF);
    }
    return result;
}

ErrorCode M21148SpiRegisterAccess::writeBytes(unsigned char address, unsigned char* data,
                                              unsigned int count)
{
    if (count == 0 || count > kMaxWriteCount || data == nullptr) {
        return ErrorCode(kBadCount);
    }
    unsigned char command[2];
    command[0] = static_cast<unsigned char>((WriteCommand << 6) | (address >> 2));
    command[1] = static_cast<unsigned char>(((address & 3) << 6) | (data[0] >> 2));
    // The data, shifted by the two address bits that share command[1].
    unsigned char shifted[kMaxWriteCount];
    for (unsigned int i = 0; i + 1 < count; ++i) {
        shifted[i] = static_cast<unsigned char>(((data[i] & 3) << 6) | (data[i + 1] >> 2));
    }
    // The last two data bits need a byte of their own: 0xA7 written to address 0x25 goes out as
    // 0x89, 0x69, 0xC0.
    shifted[count - 1] = static_cast<unsigned char>((data[count - 1] & 3) << 6);
    Os::LockGuard<SpiDevice> guard(chip_);
    ErrorCode result = chip_->writeWithCommand(command, sizeof(command), shifted, count);
    glitch();
    return result;
}

ErrorCode M21148SpiRegisterAccess::writeAndVerifyByte(unsigned char address, unsigned char value)
{
    // A failed write, a failed read and a differing value each use up one attempt.
    for (unsigned int attempt = 0; attempt < kVerifyAttempts; ++attempt) {
        if (writeByte(address, value).hasError()) {
            continue;
        }
        unsigned char back = 0;
        if (!readByte(address, &back).hasError() && back == value) {
            return ErrorCode::ok;
        }
    }
    return ErrorCode(1);
}

void M21148SpiRegisterAccess::glitch()
{
    if (glitch_->exchange(nullptr, nullptr, 1).hasError()) {
        glitchFault_.raise(log_, kGlitchFails, "fails after the chip's frames");
    } else {
        glitchFault_.clear(log_, "works again");
    }
}
