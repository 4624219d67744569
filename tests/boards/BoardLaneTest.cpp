// The crosspoint lanes of a slot follow its board's presence: the video
// crosspoint's chips (the simulated M21148 pair) have the receive lanes of
// an empty input slot and the transmit lanes of an empty output slot
// switched off, and on again once a board is seated there.
#include "BoardFrame.h"
#include "routing/Qel24x24CrosspointMap.h"
#include "routing/ZarnCrosspointM21148.h"
#include "sim/M21148Chip.h"
#include "sim/SimSpiBus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using board_frame::BoardFrame;
using board_frame::eventually;

// Page 8: a receiver's enable bits; page 14: a transmitter's swing.
constexpr uint8_t kReceiverPage = 8;
constexpr uint8_t kReceiverBits = 0xC0;
constexpr uint8_t kReceiverOff = 0x40;
constexpr uint8_t kReceiverOn = 0xC0;
constexpr uint8_t kTransmitterPage = 14;
constexpr uint8_t kSwingBits = 0x70;
constexpr uint8_t kStartSwing = ZarnCrosspointM21148::kStartSwing << 4;

class BoardLaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame_.control.isReady());
        sim::SimChassis& chassis = frame_.chassis();
        for (unsigned int n = 0; n < 2; ++n) {
            chips_[n] = std::dynamic_pointer_cast<sim::M21148Chip>(
                chassis.findSpiBus(n == 0 ? "spidev3.0" : "spidev3.1")->getChip());
            ASSERT_TRUE(chips_[n]);
        }
        crosspoint_ = std::make_unique<ZarnCrosspointM21148>(
            chassis.findSpiBus("spidev3.0"), chassis.findSpiBus("spidev3.1"),
            chassis.findSpiBus("spidev3.2"), nullptr, &frame_.timers);
        ASSERT_TRUE(crosspoint_->init());
        ASSERT_EQ(frame_.init(), 0);
        frame_.manager->setM21148Crosspoint(crosspoint_->getM21148Crosspoint());
    }
    void TearDown() override
    {
        frame_.stop();
        frame_.manager->setM21148Crosspoint(nullptr);
    }

    // Whether every lane of the port, on both chips, holds these bits.
    bool portLanesAre(bool input, unsigned int port, uint8_t mask, uint8_t bits)
    {
        const unsigned char* map =
            input ? Qel24x24CrosspointMap::inputMap : Qel24x24CrosspointMap::outputMap;
        const uint8_t page = input ? kReceiverPage : kTransmitterPage;
        for (const std::shared_ptr<sim::M21148Chip>& chip : chips_) {
            for (unsigned int k = 0; k < 2; ++k) {
                if ((chip->registerAt(page, map[2 * (port - 1) + k]) & mask) != bits) {
                    return false;
                }
            }
        }
        return true;
    }
    // The four ports of a slot (1-6).
    bool slotLanesAre(bool input, unsigned int slot, uint8_t mask, uint8_t bits)
    {
        for (unsigned int port = 4 * slot - 3; port <= 4 * slot; ++port) {
            if (!portLanesAre(input, port, mask, bits)) {
                return false;
            }
        }
        return true;
    }
    bool inputSlotIs(unsigned int slot, uint8_t bits)
    {
        return eventually([&] { return slotLanesAre(true, slot, kReceiverBits, bits); });
    }
    bool outputSlotIs(unsigned int slot, uint8_t swing)
    {
        return eventually([&] { return slotLanesAre(false, slot, kSwingBits, swing); });
    }

    BoardFrame frame_;
    std::shared_ptr<sim::M21148Chip> chips_[2];
    std::unique_ptr<ZarnCrosspointM21148> crosspoint_;
};

TEST_F(BoardLaneTest, AnEmptySlotHasItsLanesOffUntilABoardIsSeated)
{
    ASSERT_EQ(frame_.seat("IB1", "IB"), "");
    ASSERT_EQ(frame_.seat("OB1", "OB"), "");
    frame_.start();
    ASSERT_TRUE(frame_.waitForStatus("IB1", "Operational")) << frame_.status("IB1");
    ASSERT_TRUE(frame_.waitForStatus("OB1", "Operational")) << frame_.status("OB1");

    for (unsigned int slot = 2; slot <= 6; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_TRUE(inputSlotIs(slot, kReceiverOff));
        EXPECT_TRUE(outputSlotIs(slot, 0));
    }
    // A board present from the start never had its lanes switched: the
    // chips' start-up settings stay. The empty LS slots, passed many times
    // while the boards came up, switch nothing (their slot numbers would
    // name these ports).
    EXPECT_TRUE(slotLanesAre(true, 1, kReceiverBits, 0));
    EXPECT_TRUE(slotLanesAre(false, 1, kSwingBits, kStartSwing));

    ASSERT_EQ(frame_.seat("IB2", "IB"), "");
    ASSERT_EQ(frame_.seat("OB3", "OB"), "");
    EXPECT_TRUE(inputSlotIs(2, kReceiverOn));
    EXPECT_TRUE(outputSlotIs(3, kStartSwing));
    // The neighbours keep theirs.
    EXPECT_TRUE(slotLanesAre(true, 3, kReceiverBits, kReceiverOff));
    EXPECT_TRUE(slotLanesAre(false, 2, kSwingBits, 0));

    ASSERT_EQ(frame_.unseat("IB1"), "");
    ASSERT_EQ(frame_.unseat("OB1"), "");
    EXPECT_TRUE(inputSlotIs(1, kReceiverOff));
    EXPECT_TRUE(outputSlotIs(1, 0));
}

}  // namespace
