/*
 * Drives the simulated switch at SMI address 0x02 from two sides and checks that both see the same
 * registers. Bus accesses go through the multi-chip pair, with the command in register 0 and the
 * data in register 1, while text commands go through the control socket. Both work on the
 * fixture's one chassis, so a value written one way can be read back the other way. The
 * transaction log shows in which order the steps reach the chip.
 */
#include "sim/Marvell88E6176Chip.h"

#include "ChassisFixture.h"
#include "sim/ControlSocket.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

class Marvell88E6176ChipTest : public ChassisFixture
{
protected:
    // The base class has to run first, because the control socket and the bus both come from its
    // chassis_. bus_ is only borrowed from the chassis.
    void SetUp() override
    {
        ChassisFixture::SetUp();
        control_ = std::make_unique<sim::ControlSocket>(*chassis_);
        bus_ = chassis_->findSmiBus("smi");
    }

    // One clause-22 command through the multi-chip pair, as the bus sees it.
    uint16_t internalRead(uint8_t device, uint8_t reg)
    {
        uint16_t value = 0;
        // The command goes first, since it makes the chip fetch the value that is then read from
        // the data register. Device 0x1B, register 0x0C gives 0x9800 | 0x0360 | 0x0C = 0x9B6C.
        EXPECT_FALSE(
            bus_->write(0x02, 0, static_cast<uint16_t>(0x9800 | device << 5 | reg)).hasError());
        EXPECT_FALSE(bus_->read(0x02, 1, &value).hasError());
        return value;
    }
    void internalWrite(uint8_t device, uint8_t reg, uint16_t value)
    {
        // The data must be in place before the command, which starts the write. Device 0x1B,
        // register 0x0C gives the command 0x976C.
        EXPECT_FALSE(bus_->write(0x02, 1, value).hasError());
        EXPECT_FALSE(
            bus_->write(0x02, 0, static_cast<uint16_t>(0x9400 | device << 5 | reg)).hasError());
    }

    std::unique_ptr<sim::ControlSocket> control_;
    sim::SimSmiBus* bus_ = nullptr;
};

TEST_F(Marvell88E6176ChipTest, StandardChassisHasTheSwitchAtTwoAndLogsItsInternalAccesses)
{
    ASSERT_NE(chassis_->findSwitch(0x02), nullptr);
    EXPECT_EQ(chassis_->findSwitch(0x06), nullptr);  // 0x04 and 0x08 hold the 88E6193X
    markLog();
    internalWrite(0x1B, 0x0C, 0x03F7);
    EXPECT_EQ(internalRead(0x1B, 0x0C), 0x03F7);
    EXPECT_EQ(internalRead(0x05, 0x00), 0xFFFF);  // no such block
    EXPECT_THAT(newLines(),
                ElementsAre("smi 02 01 W 03F7", "smi 02 00 W 976C", "switch 02 1B 0C W 03F7",
                            "smi 02 00 W 9B6C", "switch 02 1B 0C R 03F7", "smi 02 01 R 03F7",
                            "smi 02 00 W 98A0", "switch 02 05 00 R FFFF", "smi 02 01 R FFFF"));
}

TEST_F(Marvell88E6176ChipTest, ResetBitsClearThemselves)
{
    // Bit 15 clears itself and bit 14 stays, so 0xC000 reads back as 0x4000.
    internalWrite(0x1B, 4, 0xC000);
    EXPECT_EQ(control_->execute("switch 02 1B 04"), "ok 4000");
    // PHY 2, register 0, through the PHY command and data registers of global 2.
    internalWrite(0x1C, 25, 0x9140);
    // 0x9440 is the write command 0x9400 with PHY 2 (2 << 5 = 0x40) and register 0. It takes the
    // data from register 25, so that one is written before it.
    internalWrite(0x1C, 24, 0x9440);
    EXPECT_EQ(control_->execute("phy 02 02 0 00"), "ok 1140");
}

TEST_F(Marvell88E6176ChipTest, ControlSocketSetsAndReadsRegistersCountersAndTables)
{
    // The rows run in order on one chip, and some read what an earlier row has set. Numbers are
    // hexadecimal, and one that does not fit is refused: register 0x20, a register value over 16
    // bits, a counter over 32 bits. The fault rows come last, after the table listings.
    const struct
    {
        const char* command;
        const char* reply;
    } steps[] = {
        {"switch 02 15 00 0E00", "ok"},
        {"switch 02 15 00", "ok 0E00"},
        {"switch 02 1B 0A", "ok 0140"},
        {"phy 02 00 0 11 AC00", "ok"},
        {"phy 02 00 0 11", "ok AC00"},
        {"phy 02 00 6 1A", "ok 000D"},  // 40 °C
        {"phy 02 0F 1 00", "ok 1940"},
        {"phy 02 00 0 16 0006", "ok"},
        {"phy 02 00 3 16", "ok 0006"},  // the page register is every page's
        {"counter 02 2 04 12345678", "ok"},
        {"counter 02 2 04", "ok 12345678"},
        {"atu 02", "ok"},
        {"vtu 02", "ok"},
        {"switch 06 1B 0A", "error no switch 06"},
        {"switch 02 05 00", "error no register"},
        {"phy 02 07 0 00", "error no register"},
        {"counter 02 7 00", "error no register"},
        {"switch 02 1B 20", "error bad number"},
        {"switch 02 1B 0A 10000", "error bad number"},
        {"counter 02 2 04 100000000", "error bad number"},
        {"atu 02 00", "error unknown command"},
        {"fault switch:02:atu busy 2", "ok"},
        {"fault switch:02:vtu stuck", "ok"},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(control_->execute(s.command), s.reply) << s.command;
    }
    EXPECT_EQ(chassis_->faults().peek("switch:02:vtu"), sim::FaultKind::stuck);
    EXPECT_STREQ(sim::Faults::name(sim::FaultKind::busy), "busy");
}

TEST_F(Marvell88E6176ChipTest, TablesAreListedInOrder)
{
    // Two ATU loads and a VLAN, as the driver writes them.
    const struct
    {
        uint8_t reg;
        uint16_t value;
    } writes[] = {{1, 0},       {12, 0x3F7},  {13, 0x0100}, {14, 0x5E42},
                  {15, 0x5852}, {11, 0xB000}, {13, 0x0100}, {14, 0x5E00},
                  {15, 0x00FB}, {11, 0xB000}, {7, 0x0003},  {8, 0x0020},
                  {9, 0xB000},  {2, 0x005},   {6, 0x1064},  {5, 0xB000}};
    // The second ATU load reuses FID 0 and the port vector and state 0x3F7 still held in registers
    // 1 and 12.
    for (const auto& w : writes) {
        internalWrite(0x1B, w.reg, w.value);
    }
    // The address loaded last is listed first, because the list is sorted by address and not by
    // time.
    EXPECT_EQ(control_->execute("atu 02"),
              "ok 000/01:00:5E:00:00:FB/7/03F 000/01:00:5E:42:58:52/7/03F");
    // Register 7 = 0x0003 gives port 0 the tag 3 and register 8 = 0x0020 gives port 5 the tag 2,
    // hence 3000020. 0xB000 in register 9 is the override with priority 3, shown as P3.
    EXPECT_EQ(control_->execute("vtu 02"), "ok 064/005/00/3000020/P3");
    EXPECT_EQ(logLines().back(), "control vtu 02");
}

}  // namespace
