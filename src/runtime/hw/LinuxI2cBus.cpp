/*
 * Carries out register-addressed I2C transfers through the i2c-dev ioctls. open() comes first: it
 * fetches the adapter's functionality mask, which later decides how write() builds its messages
 * and whether reset() can run. read() and write() set the kernel time-out, turn the register
 * address into bytes and hand one or two messages to transfer(), which maps errno to a bus result.
 * The mutex they hold is recursive, so a caller that already has lock() can still use them.
 */
#include "runtime/hw/LinuxI2cBus.h"

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cerrno>
#include <vector>

namespace {

constexpr unsigned kResetStops = 9;
// i2c_msg.len is 16 bits wide.
constexpr uint32_t kMaxMessageLength = 0xFFFF;

// Lengths are checked against kMaxMessageLength before.
i2c_msg i2cMessage(uint16_t chip, uint16_t flags, uint32_t length, uint8_t* buffer)
{
    i2c_msg message{};
    message.addr = chip;
    message.flags = flags;
    message.len = static_cast<uint16_t>(length);
    message.buf = buffer;
    return message;
}

}  // namespace

int LinuxI2cBus::open(const char* path)
{
    LockGuard guard(&mutex_);
    if (DeviceFile::open(path) != 0) {
        return -1;
    }
    // The kernel writes an unsigned long: 8 bytes on this host, 4 on the target.
    unsigned long mask = 0;
    // Message transfers need I2C_FUNC_I2C. An adapter without it, for example one that offers only
    // SMBus commands, is closed again and its mask dropped.
    if (ioctlReadData(I2C_FUNCS, &mask) < 0 || (mask & I2C_FUNC_I2C) == 0) {
        close();
        functions_ = SupportedFunctions();
        return -1;
    }
    functions_ = SupportedFunctions(static_cast<uint32_t>(mask));
    return 0;
}

void LinuxI2cBus::lock()
{
    mutex_.lock();
}

void LinuxI2cBus::unlock()
{
    mutex_.unlock();
}

// A timeout of 1000 at 100000 Hz gives 1000 * 400 / 100000 = 4 ticks. A timeout of 100 would round
// down to 0 and is raised to 1, as is a speed of 0, which must not reach the division.
unsigned long LinuxI2cBus::kernelTimeout(const Settings* settings)
{
    const uint32_t speed = settings->speed;
    const uint64_t ticks = speed == 0 ? 0 : uint64_t(settings->timeout) * 400u / speed;
    return ticks == 0 ? 1 : static_cast<unsigned long>(ticks);
}

// The kernel keeps this value until it is set again, and chips on one bus may have different
// settings, so it is set before every read and write.
bool LinuxI2cBus::setTimeout(const Settings* settings)
{
    return ioctlWrite(I2C_TIMEOUT, static_cast<unsigned>(kernelTimeout(settings))) >= 0;
}

// Any other errno, ENXIO and EIO included, becomes failed; callers see notAcknowledged only for
// EREMOTEIO.
ErrorCode LinuxI2cBus::convertErrorcodeFromErrno(int err)
{
    switch (err) {
        case EREMOTEIO:
            return ErrorCode(notAcknowledged);
        case ETIMEDOUT:
            return ErrorCode(timedOut);
        default:
            return ErrorCode(failed);
    }
}

// Messages given in one call form one combined transfer, with a STOP after the last. How the
// callers split their messages over calls therefore decides where the bus is released.
ErrorCode LinuxI2cBus::transfer(i2c_msg* messages, unsigned count)
{
    i2c_rdwr_ioctl_data request{};
    request.msgs = messages;
    request.nmsgs = count;
    if (ioctlReadData(I2C_RDWR, &request) < 0) {
        return convertErrorcodeFromErrno(errno);
    }
    return ErrorCode(ErrorCode::ok);
}

ErrorCode LinuxI2cBus::read(uint8_t address, uint32_t registerAddress, uint8_t* data,
                            uint32_t length, const Settings* settings)
{
    LockGuard guard(&mutex_);
    // Without this check the 16-bit length field would cut the value: 0x10000 would become 0.
    if (length > kMaxMessageLength) {
        return ErrorCode(failed);
    }
    if (!setTimeout(settings)) {
        return ErrorCode(failed);
    }
    uint8_t addressBytes[4];
    const unsigned addressSize = registerAddressBytes(registerAddress, settings, addressBytes);
    // The kernel takes the 7-bit address: 0xA0 and 0xA1 both become 0x50.
    const uint16_t chip = address >> 1;

    i2c_msg messages[2] = {i2cMessage(chip, 0, addressSize, addressBytes),
                           i2cMessage(chip, I2C_M_RD, length, data)};

    // Two calls put a STOP between address and data. The mutex stays held across both, so no other
    // transfer through this object can move the chip's register pointer in between.
    if ((settings->flags & kSplitRead) != 0) {
        ErrorCode result = transfer(&messages[0], 1);
        if (result.hasError()) {
            return result;
        }
        return transfer(&messages[1], 1);
    }
    return transfer(messages, 2);
}

ErrorCode LinuxI2cBus::write(uint8_t address, uint32_t registerAddress, const uint8_t* data,
                             uint32_t length, const Settings* settings)
{
    LockGuard guard(&mutex_);
    if (!setTimeout(settings)) {
        return ErrorCode(failed);
    }
    uint8_t addressBytes[4];
    const unsigned addressSize = registerAddressBytes(registerAddress, settings, addressBytes);
    const uint16_t chip = address >> 1;

    // With no-start support the data goes out straight from the caller's buffer; the const_cast is
    // only for the field's type, as the kernel just reads the buffer of a write message. Otherwise
    // a second message would bring a repeated start, so address and data are joined in one buffer
    // below.
    if (functions_.isNoStartSupported()) {
        if (length > kMaxMessageLength) {
            return ErrorCode(failed);
        }
        // The data follows the address bytes without a new start condition.
        i2c_msg messages[2] = {i2cMessage(chip, 0, addressSize, addressBytes),
                               i2cMessage(chip, I2C_M_NOSTART, length, const_cast<uint8_t*>(data))};
        return transfer(messages, 2);
    }

    // The address bytes share the message and count towards its limit: with 2 of them, 65533 data
    // bytes fit. The sum is 64 bits wide so that a huge length cannot wrap around.
    if (uint64_t(addressSize) + length > kMaxMessageLength) {
        return ErrorCode(failed);
    }
    std::vector<uint8_t> buffer(addressBytes, addressBytes + addressSize);
    // For a length of 0 the data pointer is not touched.
    if (length > 0) {
        buffer.insert(buffer.end(), data, data + length);
    }
    i2c_msg message = i2cMessage(chip, 0, static_cast<uint32_t>(buffer.size()), buffer.data());
    return transfer(&message, 1);
}

ErrorCode LinuxI2cBus::reset()
{
    // No-start support is needed to leave out the start and address, and protocol mangling to
    // force the STOP.
    if (!functions_.isNoStartSupported() || !functions_.isProtocolManglingSupported()) {
        return ErrorCode(failed);
    }
    LockGuard guard(&mutex_);
    for (unsigned i = 0; i < kResetStops; ++i) {
        // A bare STOP condition: nine of them free a chip that holds SDA low.
        i2c_msg message = i2cMessage(0, I2C_M_NOSTART | I2C_M_STOP, 0, nullptr);
        i2c_rdwr_ioctl_data request{};
        request.msgs = &message;
        request.nmsgs = 1;
        if (ioctlReadData(I2C_RDWR, &request) < 0) {
            return ErrorCode(failed);
        }
    }
    return ErrorCode(ErrorCode::ok);
}
