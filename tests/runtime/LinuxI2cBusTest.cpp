/*
 * Drives LinuxI2cBus against a fake kernel that records ioctls, and checks the messages it builds
 * and the codes it returns. A test opens the bus with a chosen mask of adapter functions, runs a
 * read, write or reset, and then inspects the recorded calls. The mask decides how a write is laid
 * out and whether a reset is possible. The fixture's handler answers reads with a fixed pattern
 * and can fail the timeout request or one chosen transfer, which shows where a sequence stops.
 */
#include "runtime/hw/LinuxI2cBus.h"

#include "support/FakeDeviceIo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cerrno>
#include <cstring>

namespace {

using ::testing::ElementsAre;

// This is only a name registered with the fake kernel.
constexpr const char* kNode = "/sandbox/dev/i2c-2";
constexpr unsigned long kAllFunctions =
    I2C_FUNC_I2C | I2C_FUNC_PROTOCOL_MANGLING | I2C_FUNC_NOSTART;

// The fields are, in order, the flags, the timeout figure, the clock in Hz and the number of
// register address bytes.
const I2cBus::Settings kCombined = {0, 1000, 400000, 1};
const I2cBus::Settings kSplit = {I2cBus::kSplitRead, 1000, 400000, 1};
const I2cBus::Settings kWide = {0, 1000, 400000, 2};

// An adapter with the given functions whose transfers the test can fail.
class LinuxI2cBusTest : public ::testing::Test
{
protected:
    // The node has to be known before a bus opens it; a path that was not added fails to open.
    void SetUp() override { kernel_.addNode(kNode); }

    // Opens the bus on an adapter that reports the given functions. The handler goes in first
    // because open already asks for I2C_FUNCS. The clear afterwards drops the calls made by open,
    // so a test counts its own calls from zero; the node and the handler stay in place.
    void openWith(unsigned long functions)
    {
        kernel_.onIoctl([this, functions](const FakeDeviceIo::Ioctl& call, void* argument) {
            if (call.request == I2C_FUNCS) {
                *static_cast<unsigned long*>(argument) = functions;
                return 0;
            }
            return answer(call, argument);
        });
        ASSERT_EQ(bus_.open(kNode), 0);
        kernel_.clear();
    }

    // Leaves out the I2C_TIMEOUT calls that come before transfers, so that tests can count the
    // transfers alone.
    std::vector<FakeDeviceIo::Ioctl> transfers() const
    {
        std::vector<FakeDeviceIo::Ioctl> result;
        for (const auto& call : kernel_.ioctls()) {
            if (call.request == I2C_RDWR) {
                result.push_back(call);
            }
        }
        return result;
    }

    // Plays the adapter for the requests other than I2C_FUNCS. A failure sets errno and returns
    // -1, as a system call does, because the bus derives its code from errno.
    int answer(const FakeDeviceIo::Ioctl& call, void* argument)
    {
        if (call.request == I2C_TIMEOUT && failTimeout_) {
            errno = EIO;
            return -1;
        }
        if (call.request != I2C_RDWR) {
            return 0;
        }
        // The count is raised before it is compared, so the first transfer is number 1 and a
        // failAt_ of 0 never matches. Tests set failAt_ to rdwrCount_ + 1 to fail the next
        // transfer; the count runs on when the recorded calls are cleared.
        if (++rdwrCount_ == failAt_) {
            errno = failErrno_;
            return -1;
        }
        // Reads answer 0xA0, 0xA1, ...
        auto* data = static_cast<i2c_rdwr_ioctl_data*>(argument);
        for (unsigned i = 0; i < data->nmsgs; ++i) {
            if (data->msgs[i].flags & I2C_M_RD) {
                for (unsigned n = 0; n < data->msgs[i].len; ++n) {
                    data->msgs[i].buf[n] = static_cast<uint8_t>(0xA0 + n);
                }
            }
        }
        // On success I2C_RDWR returns the number of messages it carried out, not 0.
        return static_cast<int>(data->nmsgs);
    }

    FakeDeviceIo kernel_;
    LinuxI2cBus bus_;
    bool failTimeout_ = false;
    int rdwrCount_ = 0;
    int failAt_ = 0;
    int failErrno_ = 0;
};

TEST_F(LinuxI2cBusTest, OpenReadsTheFunctionsAndRefusesAdaptersWithoutPlainI2c)
{
    openWith(kAllFunctions);
    EXPECT_TRUE(bus_.getSupportedFunctions().isI2cSupported());
    EXPECT_TRUE(bus_.getSupportedFunctions().isNoStartSupported());
    EXPECT_TRUE(bus_.getSupportedFunctions().isProtocolManglingSupported());

    LinuxI2cBus smbusOnly;
    kernel_.onIoctl([](const FakeDeviceIo::Ioctl& call, void* argument) {
        if (call.request == I2C_FUNCS) {
            // The kernel writes a whole unsigned long, whatever its width.
            *static_cast<unsigned long*>(argument) = I2C_FUNC_SMBUS_QUICK;
        }
        return 0;
    });
    // An adapter that offers SMBus quick commands but not I2C_FUNC_I2C is refused after its node
    // was opened. The failed open must therefore close the node again and leave an empty function
    // mask.
    EXPECT_EQ(smbusOnly.open(kNode), -1);
    EXPECT_FALSE(smbusOnly.isValid());
    EXPECT_EQ(smbusOnly.getSupportedFunctions().getMask(), 0u);
    EXPECT_EQ(kernel_.events().back(), std::string("close ") + kNode);

    // No node was added under this name, so the open itself fails.
    LinuxI2cBus missing;
    EXPECT_EQ(missing.open("/sandbox/dev/i2c-9"), -1);
}

TEST_F(LinuxI2cBusTest, CombinedReadIsOneTransferWithARepeatedStart)
{
    // A single I2C_RDWR carries both messages, the register address and then the read, so no stop
    // comes between them and no other master can step in.
    openWith(kAllFunctions);
    uint8_t data[3] = {};
    // Bit 0 of the address is ignored: 0x41 is the chip 0x20 as well.
    EXPECT_FALSE(bus_.read(0x41, 0x0F, data, 3, &kCombined).hasError());
    EXPECT_THAT(data, ElementsAre(0xA0, 0xA1, 0xA2));

    const auto calls = kernel_.ioctls();
    // The two calls are the timeout and the transfer, in that order, since the timeout has to be
    // in force when the transfer starts.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].request, unsigned(I2C_TIMEOUT));
    // I2C_TIMEOUT takes its number as the ioctl argument itself, not through a pointer.
    EXPECT_FALSE(calls[0].byPointer);
    EXPECT_EQ(calls[0].value, 1u);
    ASSERT_EQ(calls[1].i2c.size(), 2u);
    // The caller's address has the read/write bit at the bottom, while the kernel wants the seven
    // address bits alone: 0x41 >> 1 is 0x20.
    EXPECT_EQ(calls[1].i2c[0].addr, 0x20);
    EXPECT_EQ(calls[1].i2c[0].flags, 0);
    EXPECT_THAT(calls[1].i2c[0].bytes, ElementsAre(0x0F));
    EXPECT_EQ(calls[1].i2c[1].addr, 0x20);
    EXPECT_EQ(calls[1].i2c[1].flags, I2C_M_RD);
    EXPECT_EQ(calls[1].i2c[1].len, 3);
}

TEST_F(LinuxI2cBusTest, RegisterAddressGoesOutMostSignificantByteFirst)
{
    openWith(kAllFunctions);
    // The size picks how many low bytes of the register address are sent. With size 1, 0x1234 goes
    // out as 0x34 and the upper byte is dropped.
    struct Case
    {
        uint8_t size;
        uint32_t registerAddress;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {1, 0x1234, {0x34}},
        {2, 0x1234, {0x12, 0x34}},
        {4, 0x12345678, {0x12, 0x34, 0x56, 0x78}},
    };
    for (const Case& c : cases) {
        // Without this the transfers of the earlier cases would still be counted.
        kernel_.clear();
        const I2cBus::Settings settings = {0, 1000, 400000, c.size};
        uint8_t value = 0;
        EXPECT_FALSE(bus_.read(0xA0, c.registerAddress, &value, 1, &settings).hasError());
        ASSERT_EQ(transfers().size(), 1u);
        EXPECT_EQ(transfers()[0].i2c[0].bytes, c.bytes) << int(c.size);
    }
}

TEST_F(LinuxI2cBusTest, KernelTimeoutIsTheFigureScaledByTheClockAndNeverZero)
{
    // The expected figures fit timeout * 400 / speed, rounded down and raised to at least 1. For
    // 65535 at 100000 Hz that is 26214000 / 100000 = 262; for 4 at 100000 Hz the quotient is 0 and
    // becomes 1.
    struct Case
    {
        uint16_t timeout;
        uint32_t speed;
        unsigned long expected;
    } cases[] = {{1000, 400000, 1}, {4, 100000, 1}, {10000, 2000000, 2}, {65535, 100000, 262}};
    for (const Case& c : cases) {
        const I2cBus::Settings settings = {0, c.timeout, c.speed, 1};
        EXPECT_EQ(LinuxI2cBus::kernelTimeout(&settings), c.expected) << c.timeout << "/" << c.speed;
    }
    openWith(kAllFunctions);
    // Shows that a read hands the scaled figure to the kernel: 10000 at 2 MHz gives 2.
    const I2cBus::Settings led = {0, 10000, 2000000, 1};
    uint8_t value = 0;
    EXPECT_FALSE(bus_.read(0x40, 0, &value, 1, &led).hasError());
    EXPECT_EQ(kernel_.ioctls().at(0).value, 2u);
}

TEST_F(LinuxI2cBusTest, FailedTimeoutMakesNoTransfer)
{
    openWith(kAllFunctions);
    // If the timeout can't be set, read and write give up with code 3 before any message goes out.
    failTimeout_ = true;
    uint8_t value = 0;
    EXPECT_EQ(bus_.read(0x40, 0, &value, 1, &kCombined).getValue(), 3u);
    EXPECT_EQ(bus_.write(0x40, 0, &value, 1, &kCombined).getValue(), 3u);
    EXPECT_TRUE(transfers().empty());
}

TEST_F(LinuxI2cBusTest, SplitReadStopsWhenTheAddressIsNotAcknowledged)
{
    openWith(kAllFunctions);
    uint8_t data[2] = {};
    EXPECT_FALSE(bus_.read(0x40, 0x05, data, 2, &kSplit).hasError());
    auto calls = transfers();
    // With kSplitRead the address and the data travel in two I2C_RDWR calls of one message each,
    // so the bus is released between them.
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_EQ(calls[0].i2c.size(), 1u);
    EXPECT_EQ(calls[0].i2c[0].flags, 0);
    ASSERT_EQ(calls[1].i2c.size(), 1u);
    EXPECT_EQ(calls[1].i2c[0].flags, I2C_M_RD);

    kernel_.clear();
    // Fails the next transfer, which is the address half of the second read.
    failAt_ = rdwrCount_ + 1;
    failErrno_ = EREMOTEIO;
    EXPECT_EQ(bus_.read(0x40, 0x05, data, 2, &kSplit).getValue(), 1u);
    // One transfer means that the data half was not tried after the address half failed.
    EXPECT_EQ(transfers().size(), 1u);
}

TEST_F(LinuxI2cBusTest, ErrorNumbersBecomeBusCodes)
{
    openWith(kAllFunctions);
    // EREMOTEIO and ETIMEDOUT have codes of their own, 1 and 2. The two other errors tried here,
    // EIO and EAGAIN, both end up as 3.
    struct Case
    {
        int err;
        unsigned code;
    } cases[] = {{EREMOTEIO, 1}, {ETIMEDOUT, 2}, {EIO, 3}, {EAGAIN, 3}};
    for (const Case& c : cases) {
        failAt_ = rdwrCount_ + 1;
        failErrno_ = c.err;
        uint8_t value = 0;
        EXPECT_EQ(bus_.write(0x40, 0, &value, 1, &kCombined).getValue(), c.code) << c.err;
    }
}

TEST_F(LinuxI2cBusTest, WriteWithNoStartSendsTheDataAsASecondMessage)
{
    openWith(kAllFunctions);
    const uint8_t data[2] = {0x0C, 0x0D};
    EXPECT_FALSE(bus_.write(0x40, 0x0F, data, 2, &kCombined).hasError());
    auto calls = transfers();
    ASSERT_EQ(calls.size(), 1u);
    // I2C_M_NOSTART makes the second message go on without a new start or address, so the chip
    // sees one run of bytes, 0x0F 0x0C 0x0D, and the caller's data needs no copying behind the
    // register address.
    ASSERT_EQ(calls[0].i2c.size(), 2u);
    EXPECT_THAT(calls[0].i2c[0].bytes, ElementsAre(0x0F));
    EXPECT_EQ(calls[0].i2c[1].flags, I2C_M_NOSTART);
    EXPECT_THAT(calls[0].i2c[1].bytes, ElementsAre(0x0C, 0x0D));
}

TEST_F(LinuxI2cBusTest, WriteWithoutNoStartJoinsAddressAndData)
{
    // Without I2C_FUNC_NOSTART a second message would begin with a repeated start, so register
    // address and data have to share one buffer.
    openWith(I2C_FUNC_I2C);
    const uint8_t data[2] = {0x0C, 0x0D};
    EXPECT_FALSE(bus_.write(0xA0, 0x1234, data, 2, &kWide).hasError());
    // A write of length 0 sends only the register address (the EEPROM's poll).
    EXPECT_FALSE(bus_.write(0xA0, 0x1234, nullptr, 0, &kWide).hasError());
    auto calls = transfers();
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_EQ(calls[0].i2c.size(), 1u);
    // 0xA0 >> 1 is 0x50.
    EXPECT_EQ(calls[0].i2c[0].addr, 0x50);
    EXPECT_THAT(calls[0].i2c[0].bytes, ElementsAre(0x12, 0x34, 0x0C, 0x0D));
    ASSERT_EQ(calls[1].i2c.size(), 1u);
    EXPECT_THAT(calls[1].i2c[0].bytes, ElementsAre(0x12, 0x34));
}

TEST_F(LinuxI2cBusTest, LengthsBeyondTheKernelsSixteenBitsAreRefusedUntransferred)
{
    // Plain I2C makes the write join address and data into one message, which is what brings the
    // second length below over the limit.
    openWith(I2C_FUNC_I2C);
    // The length field of an i2c_msg has 16 bits, so 0x10000 would wrap to 0. The write asks for 1
    // + 65535 = 65536 bytes, which is the same figure. Both must be refused before the length is
    // narrowed.
    std::vector<uint8_t> big(0x10000);
    EXPECT_EQ(bus_.read(0x40, 0, big.data(), 0x10000, &kCombined).getValue(), 3u);
    // Address byte plus 65535 data bytes no longer fits one message.
    EXPECT_EQ(bus_.write(0x40, 0, big.data(), 0xFFFF, &kCombined).getValue(), 3u);
    EXPECT_TRUE(transfers().empty());
}

// Each stop is an I2C_RDWR of its own whose message has no start, no address and no data.
TEST_F(LinuxI2cBusTest, ResetSendsNineBareStops)
{
    openWith(kAllFunctions);
    EXPECT_FALSE(bus_.reset().hasError());
    auto calls = transfers();
    ASSERT_EQ(calls.size(), 9u);
    for (const auto& call : calls) {
        ASSERT_EQ(call.i2c.size(), 1u);
        EXPECT_EQ(call.i2c[0].addr, 0);
        EXPECT_EQ(call.i2c[0].flags, I2C_M_NOSTART | I2C_M_STOP);
        EXPECT_EQ(call.i2c[0].len, 0);
        EXPECT_TRUE(call.i2c[0].bufferIsNull);
    }

    kernel_.clear();
    // Fails the third stop: the reset ends there with code 3 and the remaining six are not sent.
    failAt_ = rdwrCount_ + 3;
    failErrno_ = EIO;
    EXPECT_EQ(bus_.reset().getValue(), 3u);
    EXPECT_EQ(transfers().size(), 3u);
}

TEST_F(LinuxI2cBusTest, ResetNeedsNoStartAndProtocolMangling)
{
    // Each mask lacks one of the two functions: the bare stop needs I2C_FUNC_NOSTART to leave out
    // the start and I2C_FUNC_PROTOCOL_MANGLING for I2C_M_STOP. Either one alone is not enough, and
    // reset then returns 3 without an ioctl.
    constexpr unsigned long kEither[] = {I2C_FUNC_I2C | I2C_FUNC_NOSTART,
                                         I2C_FUNC_I2C | I2C_FUNC_PROTOCOL_MANGLING};
    for (unsigned long functions : kEither) {
        LinuxI2cBus other;
        kernel_.onIoctl([functions](const FakeDeviceIo::Ioctl& call, void* argument) {
            if (call.request == I2C_FUNCS) {
                *static_cast<unsigned long*>(argument) = functions;
            }
            return 0;
        });
        ASSERT_EQ(other.open(kNode), 0);
        kernel_.clear();
        EXPECT_EQ(other.reset().getValue(), 3u);
        EXPECT_TRUE(kernel_.ioctls().empty());
    }
}

TEST_F(LinuxI2cBusTest, ClosedBusFailsEveryTransfer)
{
    // This bus was never opened. The calls must fail before the timeout request, so the fake
    // kernel sees no ioctl at all.
    LinuxI2cBus closed;
    uint8_t value = 0;
    EXPECT_NE(closed.read(0x40, 0, &value, 1, &kCombined).getValue(), 0u);
    EXPECT_NE(closed.write(0x40, 0, &value, 1, &kCombined).getValue(), 0u);
    EXPECT_NE(closed.reset().getValue(), 0u);
    EXPECT_TRUE(kernel_.ioctls().empty());
}

}  // namespace
