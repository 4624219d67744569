/*
 * Checks how LinuxSpiBus turns a list of transactions into spidev ioctls: mode, word size and
 * maximum clock first, then a single message with one record per transaction. A fake kernel
 * records the ioctls, and a recording chip select writes its edges into the same event sequence,
 * so their order can be compared. Code 2 stands for a failed setup and code 1 for a failed chip
 * select or message. The last tests cover the request number of a message, the naming of
 * controllers and the lock that nodes of one controller share.
 */
#include "runtime/hw/LinuxSpiBus.h"

#include "support/FakeDeviceIo.h"
#include "support/ThreadState.h"
#include "support/WaitUntil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/spi/spidev.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

using ::testing::ElementsAre;

constexpr const char* kSpiNode = "/sandbox/dev/spidev3.0";

// A chip select that notes its edges in the kernel's event sequence.
class RecordingPin : public Gpio
{
public:
    // The pin keeps a reference, so the fake kernel has to outlive it.
    explicit RecordingPin(FakeDeviceIo& kernel) : kernel_(kernel) {}
    ErrorCode configureInput() override { return ErrorCode(ErrorCode::ok); }
    ErrorCode configureOutput(bool) override { return ErrorCode(ErrorCode::ok); }
    ErrorCode getDirection(Direction_t*) override { return ErrorCode(ErrorCode::ok); }
    ErrorCode getState(bool*) override { return ErrorCode(ErrorCode::ok); }
    ErrorCode getOutputState(bool*) override { return ErrorCode(ErrorCode::ok); }
    // High releases the device, as the select is active low. The edge is noted even when the call
    // is told to fail.
    ErrorCode set() override
    {
        kernel_.note("cs high");
        return failSet ? ErrorCode(1) : ErrorCode(ErrorCode::ok);
    }
    // Low selects the device.
    ErrorCode clear() override
    {
        kernel_.note("cs low");
        return failClear ? ErrorCode(1) : ErrorCode(ErrorCode::ok);
    }

    bool failSet = false;
    bool failClear = false;

private:
    FakeDeviceIo& kernel_;
};

class LinuxSpiBusTest : public ::testing::Test
{
protected:
    // The handler succeeds for all requests except failRequest_. Its initial 0 is not a request
    // the bus uses, so nothing fails until a test sets it.
    void SetUp() override
    {
        kernel_.addNode(kSpiNode);
        kernel_.onIoctl([this](const FakeDeviceIo::Ioctl& call, void*) {
            if (call.request == failRequest_) {
                errno = EIO;
                return -1;
            }
            return 0;
        });
        ASSERT_EQ(bus_.DeviceFile::open(kSpiNode), 0);
    }

    // Finds the first recorded ioctl that carries transfer records. If nothing was sent the result
    // is an empty call, so tests read an empty spi list as "no message".
    FakeDeviceIo::Ioctl message() const
    {
        for (const auto& call : kernel_.ioctls()) {
            if (!call.spi.empty()) {
                return call;
            }
        }
        return {};
    }

    FakeDeviceIo kernel_;
    LinuxSpiBus bus_;
    uint32_t failRequest_ = 0;
};

TEST(LinuxSpiBusMode, ModeByteFollowsTheSettings)
{
    RecordingPin* none = nullptr;
    FakeDeviceIo kernel;
    RecordingPin pin(kernel);
    // Mode bits 0 and 1 are passed on as they are, while bit 2 moves to SPI_LSB_FIRST, which is
    // 0x08. A GPIO chip select adds SPI_NO_CS, 0x40, so that the controller leaves its own select
    // line alone: 3 becomes 0x43. 0xF8 has its three low bits clear and gives 0.
    struct Case
    {
        uint32_t mode;
        Gpio* chipSelect;
        uint8_t expected;
    } cases[] = {
        {0, none, 0x00},
        {1, none, SPI_CPHA},
        {3, none, SPI_CPHA | SPI_CPOL},
        {4, none, SPI_LSB_FIRST},
        {3, &pin, 0x43},
        {0xF8, none, 0x00},  // bits above 2 are not looked at
    };
    for (const Case& c : cases) {
        const SpiBus::CommonSettings settings = {c.chipSelect, 1000000, c.mode};
        EXPECT_EQ(LinuxSpiBus::modeByte(&settings), c.expected) << c.mode;
    }
}

TEST_F(LinuxSpiBusTest, EmptyListIssuesNoIoctl)
{
    // The settings are the chip select, the clock in Hz and the mode. A null chip select means
    // that no GPIO is driven.
    const SpiBus::CommonSettings settings = {nullptr, 2500000, 1};
    EXPECT_FALSE(bus_.executeTransactions(nullptr, 0, &settings).hasError());
    EXPECT_TRUE(kernel_.ioctls().empty());
}

TEST_F(LinuxSpiBusTest, SetupThenOneMessageWithTheKernelsRecords)
{
    RecordingPin chipSelect(kernel_);
    const SpiBus::CommonSettings settings = {&chipSelect, 2500000, 3};
    const uint8_t command[2] = {0x80, 0x12};
    const uint8_t data[3] = {0xDE, 0xAD, 0xBE};
    // The fields are the receive buffer, the send buffer, the length in bytes, the clock in Hz,
    // the bits per word and the flags. A clock of 0 means that the settings' clock is used.
    const SpiBus::Transaction transactions[2] = {
        {nullptr, command, 2, 0, 8, 0},
        {nullptr, data, 3, 1000000, 8, 0},
    };
    EXPECT_FALSE(bus_.executeTransactions(transactions, 2, &settings).hasError());

    const auto calls = kernel_.ioctls();
    // Three setup calls and one message: both transactions share the message, so nothing can come
    // between command and data.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].request, 0x40016B01u);
    EXPECT_THAT(calls[0].bytes, ElementsAre(0x43));
    EXPECT_EQ(calls[1].request, 0x40016B03u);
    EXPECT_THAT(calls[1].bytes, ElementsAre(8));
    EXPECT_EQ(calls[2].request, 0x40046B04u);
    // The first transaction gives no clock, so the settings' clock is the maximum.
    const uint32_t speed = 2500000;
    EXPECT_EQ(calls[2].bytes, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&speed),
                                                   reinterpret_cast<const uint8_t*>(&speed) + 4));
    EXPECT_EQ(calls[3].request, 0x40406B00u);  // SPI_IOC_MESSAGE(2)

    // The request number holds the size of the records in its upper half: two of 32 bytes are 64,
    // or 0x40.
    ASSERT_EQ(calls[3].spi.size(), 2u);
    const auto& first = calls[3].spi[0];
    EXPECT_EQ(first.raw.size(), 32u);
    // The record points at the caller's own buffer, so nothing is copied and the buffer has to
    // live until the call returns.
    EXPECT_EQ(first.txBuf, reinterpret_cast<uintptr_t>(command));
    EXPECT_EQ(first.rxBuf, 0u);
    EXPECT_EQ(first.len, 2u);
    EXPECT_EQ(first.speedHz, 2500000u);
    EXPECT_EQ(first.bitsPerWord, 8);
    // Delay, chip-select change and the other fields stay zero.
    for (size_t i = 24; i < 32; ++i) {
        // Bytes 24 to 31 follow the two buffer addresses, the length and the clock. The word size
        // is the one field among them that is set.
        if (i != offsetof(spi_ioc_transfer, bits_per_word)) {
            EXPECT_EQ(first.raw[i], 0) << i;
        }
    }
    // The second transaction names its own clock, which applies to its record alone; the maximum
    // set before stays at 2500000.
    EXPECT_EQ(calls[3].spi[1].speedHz, 1000000u);
    EXPECT_THAT(calls[3].spi[1].tx, ElementsAre(0xDE, 0xAD, 0xBE));

    // The GPIO select is held across the whole message.
    const auto events = kernel_.events();
    // Guards the subtractions below, which would wrap around on a shorter list.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[events.size() - 3], "cs low");
    EXPECT_EQ(events[events.size() - 2], "ioctl 40406B00");
    EXPECT_EQ(events[events.size() - 1], "cs high");
}

TEST_F(LinuxSpiBusTest, ChipSelectThatFailsFailsTheTransfer)
{
    // Both buffers are null, which is enough here because the cases look only at the result and at
    // whether a message went out.
    const SpiBus::Transaction t = {nullptr, nullptr, 1, 0, 8, 0};
    {
        // Not selected: nothing is sent.
        RecordingPin chipSelect(kernel_);
        chipSelect.failClear = true;
        const SpiBus::CommonSettings settings = {&chipSelect, 2500000, 0};
        EXPECT_EQ(bus_.executeTransactions(&t, 1, &settings).getValue(), 1u);
        EXPECT_TRUE(message().spi.empty());
    }
    {
        // Sent, but the device stays selected.
        kernel_.clear();
        RecordingPin chipSelect(kernel_);
        // The message has already gone out when the release fails. The call still returns 1,
        // because a device left selected would listen to the next transfer.
        chipSelect.failSet = true;
        const SpiBus::CommonSettings settings = {&chipSelect, 2500000, 0};
        EXPECT_EQ(bus_.executeTransactions(&t, 1, &settings).getValue(), 1u);
        EXPECT_EQ(message().spi.size(), 1u);
    }
}

TEST_F(LinuxSpiBusTest, TransactionClockOverridesTheSettings)
{
    const SpiBus::CommonSettings settings = {nullptr, 2500000, 0};
    // Word size and maximum clock of the setup come from the first transaction, here 16 bits and
    // 500000 Hz in place of the settings' 2500000.
    const SpiBus::Transaction t = {nullptr, nullptr, 1, 500000, 16, 0};
    EXPECT_FALSE(bus_.executeTransactions(&t, 1, &settings).hasError());
    const auto calls = kernel_.ioctls();
    ASSERT_EQ(calls.size(), 4u);
    const uint32_t speed = 500000;
    EXPECT_EQ(std::memcmp(calls[2].bytes.data(), &speed, 4), 0);
    EXPECT_THAT(calls[1].bytes, ElementsAre(16));
    EXPECT_EQ(calls[3].spi.at(0).speedHz, 500000u);
    EXPECT_EQ(calls[3].spi.at(0).txBuf, 0u);  // null sends zeros
}

TEST_F(LinuxSpiBusTest, SetupFailureIsCodeTwoAndSendsNothing)
{
    const SpiBus::CommonSettings settings = {nullptr, 2500000, 1};
    const SpiBus::Transaction t = {nullptr, nullptr, 1, 0, 8, 0};
    // The requests for mode, word size and maximum clock fail in turn; after each of them the
    // message must be held back.
    for (uint32_t request : {0x40016B01u, 0x40016B03u, 0x40046B04u}) {
        kernel_.clear();
        failRequest_ = request;
        EXPECT_EQ(bus_.executeTransactions(&t, 1, &settings).getValue(), 2u);
        EXPECT_TRUE(message().spi.empty());
    }
    // With the setup passing and the message itself failing, the code changes from 2 to 1.
    failRequest_ = LinuxSpiBus::messageRequest(1);
    EXPECT_EQ(bus_.executeTransactions(&t, 1, &settings).getValue(), 1u);
}

TEST_F(LinuxSpiBusTest, ClosedNodeFailsTheSetup)
{
    // The first setup call already fails on a node that was never opened, hence the setup's code
    // and not the message's.
    LinuxSpiBus closed;
    const SpiBus::CommonSettings settings = {nullptr, 2500000, 1};
    const SpiBus::Transaction t = {nullptr, nullptr, 1, 0, 8, 0};
    EXPECT_EQ(closed.executeTransactions(&t, 1, &settings).getValue(), 2u);
}

TEST_F(LinuxSpiBusTest, FillRepeatsItsWordOverTheWholeLength)
{
    const SpiBus::CommonSettings settings = {nullptr, 2500000, 0};
    const uint8_t byte = 0x5A;
    const uint16_t word = 0x1234;
    // With kFillFlag the send buffer holds one word and the length counts bytes. Four bytes are
    // thus four copies of an 8-bit word but two copies of a 16-bit word.
    const SpiBus::Transaction t[2] = {
        {nullptr, &byte, 4, 0, 8, SpiBus::kFillFlag},
        {nullptr, &word, 4, 0, 16, SpiBus::kFillFlag},
    };
    EXPECT_FALSE(bus_.executeTransactions(t, 2, &settings).hasError());
    const auto spi = message().spi;
    ASSERT_EQ(spi.size(), 2u);
    EXPECT_THAT(spi[0].tx, ElementsAre(0x5A, 0x5A, 0x5A, 0x5A));
    // The expected bytes are read from the word in memory, so the check holds on hosts of either
    // byte order.
    const auto* w = reinterpret_cast<const uint8_t*>(&word);
    EXPECT_THAT(spi[1].tx, ElementsAre(w[0], w[1], w[0], w[1]));
}

TEST(LinuxSpiBusRequest, MessageRequestCarriesTheRecordsSize)
{
    // The size field of an ioctl number has 14 bits. 511 records take 16352 bytes and fit, while
    // 512 take 16384, which is one too many; SPI_IOC_MESSAGE then encodes a size of 0, and the bus
    // has to agree with it.
    EXPECT_EQ(LinuxSpiBus::messageRequest(1), unsigned(SPI_IOC_MESSAGE(1)));
    EXPECT_EQ(LinuxSpiBus::messageRequest(2), 0x40406B00u);
    EXPECT_EQ(LinuxSpiBus::messageRequest(511), unsigned(SPI_IOC_MESSAGE(511)));
    EXPECT_EQ(LinuxSpiBus::messageRequest(512), unsigned(SPI_IOC_MESSAGE(512)));
}

TEST(LinuxSpiBusController, NodesOfOneControllerAreNamedAlike)
{
    // The directory and the part from the dot on are dropped, so both chip selects of controller 3
    // give "spidev3". A name without a dot stays whole.
    EXPECT_EQ(LinuxSpiBus::controllerOf("/dev/spidev3.0"), "spidev3");
    EXPECT_EQ(LinuxSpiBus::controllerOf("/dev/spidev3.2"), "spidev3");
    EXPECT_EQ(LinuxSpiBus::controllerOf("/tmp/x/dev/spidev12.1"), "spidev12");
    EXPECT_EQ(LinuxSpiBus::controllerOf("/dev/smi"), "smi");
}

TEST(LinuxSpiBusController, SharedControllerLockKeepsTheOtherNodesOut)
{
    // Both buses get the same mutex, so a lock through one node also holds the other.
    auto controller = std::make_shared<RecursiveMutex>();
    LinuxSpiBus chip(controller);
    LinuxSpiBus glitch(controller);
    std::atomic<bool> entered{false};
    std::atomic<pid_t> otherThread{0};
    chip.lock();
    glitch.lock();  // recursive: the holder may use the other node
    glitch.unlock();
    std::thread other([&] {
        // The id is published before the lock is tried, because the main thread watches this
        // thread by its id to see it block.
        otherThread = currentThreadId();
        glitch.lock();
        entered = true;
        glitch.unlock();
    });
    // Blocked on the shared lock, or in where the lock is not shared.
    EXPECT_TRUE(waitUntil([&] { return isBlocked(otherThread) || entered; }));
    // The wait above ends in either case, so this line tells a blocked thread from one that got
    // in.
    EXPECT_FALSE(entered);
    // The lock and unlock through glitch cancelled out, so this single unlock frees the mutex and
    // lets the other thread finish; the join would hang without it.
    chip.unlock();
    other.join();
    EXPECT_TRUE(entered);
}

}  // namespace
