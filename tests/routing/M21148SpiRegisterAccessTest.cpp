/*
 * Checks how register accesses are packed into SPI frames and what happens around a transfer. A
 * frame is a start bit of 1, a read bit, eight address bits and the data, so data bytes lie across
 * byte borders; a read has one turnaround bit before its data. A transfer is followed, even when
 * it fails, by a one-byte transfer on a second device, made while the chip's bus is held. Two fake
 * buses note the bytes sent and supply the answers.
 */
#include "routing/M21148SpiRegisterAccess.h"

#include "runtime/hw/SpiDevice.h"
#include "support/RecordingSpiBus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string hex(const void* data, uint32_t length)
{
    std::string text;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < length; ++i) {
        char item[4];
        // The longest item is a space, two hex digits and the terminator, which fills the 4 bytes.
        std::snprintf(item, sizeof item, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += item;
    }
    return text;
}

// Answers each message with `answer` (as much as fits) and notes the bytes
// sent, one text per transaction.
class AnsweringSpiBus : public RecordingSpiBus
{
public:
    // A transaction without a send buffer is noted as "- " and its length. The receive buffer is
    // cleared first, so bytes past a short answer read as 0. The base class gives the result last,
    // so a failing transfer has its buffer filled as well.
    ErrorCode executeTransactions(const Transaction* transactions, unsigned count,
                                  const CommonSettings* settings) override
    {
        std::vector<std::string> message;
        for (unsigned i = 0; i < count; ++i) {
            const Transaction& t = transactions[i];
            message.push_back(t.txBuffer != nullptr ? hex(t.txBuffer, t.length)
                                                    : "- " + std::to_string(t.length));
            if (t.rxBuffer != nullptr) {
                std::memset(t.rxBuffer, 0, t.length);
                // An empty answer has no data to copy from.
                if (!answer.empty()) {
                    std::memcpy(t.rxBuffer, answer.data(),
                                std::min<size_t>(answer.size(), t.length));
                }
            }
        }
        sent.push_back(message);
        // -1 marks a bus that watches no other.
        heldDuring.push_back(other != nullptr ? other->depth : -1);
        return RecordingSpiBus::executeTransactions(transactions, count, settings);
    }

    std::vector<uint8_t> answer;
    std::vector<std::vector<std::string>> sent;
    // How often `other` was held during each message.
    RecordingSpiBus* other = nullptr;
    std::vector<int> heldDuring;
};

class M21148SpiRegisterAccessTest : public ::testing::Test
{
protected:
    M21148SpiRegisterAccessTest() { glitchBus_.other = &chipBus_; }

    AnsweringSpiBus chipBus_;
    AnsweringSpiBus glitchBus_;
    const SpiBus::CommonSettings settings_ = {nullptr, 2500000, 1};
    SpiDevice chip_{&chipBus_, &settings_};
    SpiDevice glitch_{&glitchBus_, &settings_};
    M21148SpiRegisterAccess access_{&chip_, &glitch_};
};

// Address 0x01 gives the bits 11 00000001 and then zeros: C0 40 00.
TEST_F(M21148SpiRegisterAccessTest, AReadSendsTheAddressAndTakesTheDataAfterTheTurnaroundBit)
{
    // 0x0C from bit 11 on: 000 01100 in the second byte's low five bits and
    // the third byte's top three.
    chipBus_.answer = {0x00, 0x01, 0x80};
    unsigned char value = 0;
    ASSERT_FALSE(access_.readByte(0x01, &value).hasError());
    EXPECT_EQ(value, 0x0C);
    ASSERT_EQ(chipBus_.sent.size(), 1u);
    EXPECT_EQ(chipBus_.sent[0], (std::vector<std::string>{"C0 40 00"}));
    // Then the glitch byte, without buffers, while the chip's bus is held.
    ASSERT_EQ(glitchBus_.sent.size(), 1u);
    EXPECT_EQ(glitchBus_.sent[0], (std::vector<std::string>{"- 1"}));
    EXPECT_EQ(glitchBus_.heldDuring[0], 1);
    EXPECT_EQ(chipBus_.depth, 0);
}

// A write sends the bits 10, the address and the data in two transactions: two bytes, then as many
// as there are data bytes. For 0x98 to 0x03, 10 00000011 10011000 splits into 80 E6 and 00. In the
// last row the second data byte follows without a gap.
TEST_F(M21148SpiRegisterAccessTest, WritesPutTheDataRightAfterTheAddressBits)
{
    struct Case
    {
        unsigned char address;
        std::vector<unsigned char> data;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {0x03, {0x98}, {"80 E6", "00"}},          {0x04, {0x55}, {"81 15", "40"}},
        {0xFF, {0x00}, {"BF C0", "00"}},          {0x17, {0x2E}, {"85 CB", "80"}},
        {0x00, {0x37, 0x0F}, {"80 0D", "C3 C0"}},
    };
    for (const Case& c : cases) {
        chipBus_.sent.clear();
        std::vector<unsigned char> data = c.data;
        ASSERT_FALSE(access_.writeBytes(c.address, data.data(), static_cast<unsigned>(data.size()))
                         .hasError());
        ASSERT_EQ(chipBus_.sent.size(), 1u);
        EXPECT_EQ(chipBus_.sent[0], c.sent) << int(c.address);
    }
    EXPECT_EQ(glitchBus_.sent.size(), 5u);
}

// The bits ahead of the data add two bytes to a read, so 510 data bytes fill 512 and 511 are
// refused; 257 are too many for a write. A refusal gives error 2 and causes no glitch transfer
// either.
TEST_F(M21148SpiRegisterAccessTest, CountsOutsideAFrameAreRefusedWithoutATransfer)
{
    unsigned char data[M21148SpiRegisterAccess::kMaxFrame] = {};
    EXPECT_EQ(access_.writeBytes(0x10, data, 0).getLastError(), 2u);
    EXPECT_EQ(access_.writeBytes(0x10, data, 257).getLastError(), 2u);
    EXPECT_EQ(access_.readBytes(0x10, data, 0).getLastError(), 2u);
    EXPECT_EQ(access_.readBytes(0x10, data, 511).getLastError(), 2u);
    EXPECT_TRUE(chipBus_.sent.empty());
    EXPECT_TRUE(glitchBus_.sent.empty());
    EXPECT_FALSE(access_.readBytes(0x00, data, 510).hasError());
    EXPECT_EQ(chipBus_.messages.at(0).at(0).length, 512u);
}

// The chip's error reaches the caller although the glitch transfer comes after it.
TEST_F(M21148SpiRegisterAccessTest, AFailedTransferIsReportedAndStillGlitched)
{
    chipBus_.result = SpiBus::transferFailed;
    unsigned char value = 0;
    EXPECT_TRUE(access_.readByte(0x01, &value).hasError());
    EXPECT_TRUE(access_.writeByte(0x01, 0x10).hasError());
    EXPECT_EQ(glitchBus_.sent.size(), 2u);
    // A read-modify-write whose read failed writes nothing.
    chipBus_.sent.clear();
    // Had it gone on, the bits outside the mask would have come from a value never read.
    EXPECT_EQ(access_.modifyBits(0x03, 0xF8, 0x98).getLastError(), 1u);
    EXPECT_EQ(chipBus_.sent.size(), 1u);
}

// A try is one write and one read-back: five tries make 10 messages, a match on the first makes 2.
TEST_F(M21148SpiRegisterAccessTest, AVerifiedWriteTriesFiveTimesThenGivesUp)
{
    // Every read-back shows 0x00.
    EXPECT_EQ(access_.writeAndVerifyByte(0x0F, 0x10).getLastError(), 1u);
    EXPECT_EQ(chipBus_.sent.size(), 10u);
    // 0x10 read back: 000 10000 from bit 11.
    chipBus_.sent.clear();
    chipBus_.answer = {0x00, 0x02, 0x00};
    EXPECT_FALSE(access_.writeAndVerifyByte(0x0F, 0x10).hasError());
    EXPECT_EQ(chipBus_.sent.size(), 2u);
}

TEST_F(M21148SpiRegisterAccessTest, ModifyBitsKeepsTheBitsOutsideTheMask)
{
    // 0x0C read back; 0x0C & ~0xF8 | 0x98 = 0x9C.
    chipBus_.answer = {0x00, 0x01, 0x80};
    ASSERT_FALSE(access_.modifyBits(0x03, 0xF8, 0x98).hasError());
    ASSERT_EQ(chipBus_.sent.size(), 2u);
    // 0x9C after address 0x03: 80 | 0x9C >> 2 = E7, then (0x9C & 3) << 6 = 00.
    EXPECT_EQ(chipBus_.sent[1], (std::vector<std::string>{"80 E7", "00"}));
}

}  // namespace
