/*
 * Checks how LinuxSmiBus packs a register access into one 32-bit word and hands it to the kernel
 * through an ioctl. A write puts its value into the word, while a read takes the register from the
 * ioctl's return value. A fake kernel records the requests and supplies the results. Failures,
 * including a node that could not be opened, come back as code 1, and the node is closed when the
 * bus is destroyed.
 */
#include "runtime/hw/LinuxSmiBus.h"

#include "support/FakeDeviceIo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kSmiNode = "/sandbox/dev/smi";

// Rebuilds the word from the recorded bytes in the host's byte order, the order in which the bus
// stored it.
uint32_t wordOf(const FakeDeviceIo::Ioctl& call)
{
    uint32_t word = 0;
    EXPECT_EQ(call.bytes.size(), 4u);
    std::memcpy(&word, call.bytes.data(), sizeof(word));
    return word;
}

TEST(LinuxSmiBus, CommandWordPacksDeviceRegisterAndValue)
{
    // The device sits at bit 21, the register at bit 16 and the value in the low 16 bits. For 0x1C
    // and 0x19 the upper half is (0x1C << 5) | 0x19 = 0x399. In the third case 0x3C and 0xF9 are
    // cut to the same 0x1C and 0x19, so that stray bits can't spill into a neighbouring field.
    struct Case
    {
        uint8_t device;
        uint8_t reg;
        uint16_t value;
        uint32_t word;
    } cases[] = {
        {0x1C, 0x19, 0x1234, 0x03991234},
        {0x1F, 0x1F, 0xFFFF, 0x03FFFFFF},
        {0x3C, 0xF9, 0x0001, 0x03990001},  // only the low five bits count
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LinuxSmiBus::commandWord(c.device, c.reg, c.value), c.word) << std::hex << c.word;
    }
}

TEST(LinuxSmiBus, WriteHandsTheWordToTheWriteRequest)
{
    FakeDeviceIo kernel;
    kernel.addNode(kSmiNode);
    LinuxSmiBus bus(kSmiNode);
    EXPECT_FALSE(bus.write(0x1C, 0x19, 0x1234).hasError());
    const auto calls = kernel.ioctls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request, 0x40041342u);
    EXPECT_TRUE(calls[0].byPointer);
    EXPECT_EQ(wordOf(calls[0]), 0x03991234u);
}

TEST(LinuxSmiBus, ReadTakesTheRegisterFromTheIoctlResult)
{
    FakeDeviceIo kernel;
    kernel.addNode(kSmiNode);
    // A positive result is data and not an error. Only its low 16 bits are the register, so
    // 0x1ABCD must arrive as 0xABCD.
    kernel.onIoctl([](const FakeDeviceIo::Ioctl&, void*) { return 0x1ABCD; });
    LinuxSmiBus bus(kSmiNode);
    uint16_t value = 0;
    EXPECT_FALSE(bus.read(0x1C, 0x19, &value).hasError());
    EXPECT_EQ(value, 0xABCD);
    const auto calls = kernel.ioctls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request, 0x80041321u);
    // The value half of the word is zero in a read.
    EXPECT_EQ(wordOf(calls[0]), 0x03990000u);
}

TEST(LinuxSmiBus, FailuresAreCodeOne)
{
    FakeDeviceIo kernel;
    kernel.addNode(kSmiNode);
    kernel.onIoctl([](const FakeDeviceIo::Ioctl&, void*) {
        errno = EIO;
        return -1;
    });
    LinuxSmiBus failing(kSmiNode);
    // A marker value: a failed read must leave the caller's variable as it was.
    uint16_t value = 0x5555;
    EXPECT_EQ(failing.read(1, 2, &value).getValue(), 1u);
    EXPECT_EQ(value, 0x5555);
    EXPECT_EQ(failing.write(1, 2, 3).getValue(), 1u);

    kernel.clear();
    // The constructor can't report that the open failed, so isValid tells, and later accesses fail
    // without an ioctl.
    LinuxSmiBus missing("/sandbox/dev/nothing");
    EXPECT_FALSE(missing.isValid());
    EXPECT_EQ(missing.read(1, 2, &value).getValue(), 1u);
    EXPECT_EQ(missing.write(1, 2, 3).getValue(), 1u);
    EXPECT_TRUE(kernel.ioctls().empty());
}

TEST(LinuxSmiBus, ClosesItsNodeWhenDestroyed)
{
    FakeDeviceIo kernel;
    kernel.addNode(kSmiNode);
    {
        LinuxSmiBus bus(kSmiNode);
    }
    EXPECT_EQ(kernel.events().back(), std::string("close ") + kSmiNode);
}

}  // namespace
