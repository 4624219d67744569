/*
 * Reads and writes 16-bit registers on the SMI bus. Both directions pack their arguments with
 * commandWord() and pass the word's address to the driver while holding the mutex. A failed open
 * in the constructor shows up later, when isValid() makes the access return code 1.
 */
#include "runtime/hw/LinuxSmiBus.h"

#include "runtime/OsLockGuard.h"

namespace {
constexpr unsigned kFailed = 1;
constexpr uint32_t kFiveBits = 0x1F;
}  // namespace

LinuxSmiBus::LinuxSmiBus(const char* path)
{
    // Not reported here: every access then fails.
    (void)DeviceFile::open(path);
}

// Device and register are cut to five bits, so device 0x21 becomes 1. Device 3, register 2 and
// value 0x1234 give 0x600000 | 0x20000 | 0x1234 = 0x621234.
uint32_t LinuxSmiBus::commandWord(uint8_t device, uint8_t registerAddress, uint16_t value)
{
    return ((device & kFiveBits) << 21) | ((registerAddress & kFiveBits) << 16) | value;
}

void LinuxSmiBus::lock()
{
    mutex_.lock();
}

void LinuxSmiBus::unlock()
{
    mutex_.unlock();
}

ErrorCode LinuxSmiBus::read(uint8_t device, uint8_t registerAddress, uint16_t* value)
{
    if (!isValid()) {
        return ErrorCode(kFailed);
    }
    uint32_t word = commandWord(device, registerAddress, 0);
    int result;
    {
        Os::LockGuard<Os::Mutex> guard(&mutex_);
        result = ioctlReadData(static_cast<int>(kReadRequest), &word);
    }
    // On failure the caller's *value is left as it was.
    if (result < 0) {
        return ErrorCode(kFailed);
    }
    // The driver returns the register's content as the ioctl's result.
    *value = static_cast<uint16_t>(result & 0xFFFF);
    return ErrorCode(ErrorCode::ok);
}

ErrorCode LinuxSmiBus::write(uint8_t device, uint8_t registerAddress, uint16_t value)
{
    if (!isValid()) {
        return ErrorCode(kFailed);
    }
    uint32_t word = commandWord(device, registerAddress, value);
    int result;
    {
        Os::LockGuard<Os::Mutex> guard(&mutex_);
        result = ioctlWriteData(static_cast<int>(kWriteRequest), &word);
    }
    return result < 0 ? ErrorCode(kFailed) : ErrorCode(ErrorCode::ok);
}
