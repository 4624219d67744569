/*
 * Checks how the PHY classes of the switch turn register values into link state, modes and error
 * codes. A test pokes a register of the simulated switch, calls the PHY and compares the outcome
 * with the accesses logged since the last markLog(). The first suite drives a generic PHY it
 * builds itself; the second uses the PHYs owned by the driver, where 0 and 2 are copper, 5 works
 * from the switch port's status and 6 is the SerDes. Error codes stack in hex digits with the
 * outermost layer lowest, so 0x12 is a 2 on top of a 1.
 */
#include "network/BasicEthernetPhy.h"

#include "SwitchFixture.h"
#include "network/Marvell88EE6176Phy.h"
#include "network/Marvell88EE6176SerDesPhy.h"
#include "network/Marvell88EE6176SwitchPortPhy.h"

#include <gmock/gmock.h>

#include <functional>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// A generic PHY on copper PHY 3 of the switch, through the PHY command and
// data registers alone (the page stays 0).
class BasicEthernetPhyTest : public SwitchFixture
{
protected:
    void SetUp() override
    {
        SwitchFixture::SetUp();
        // The base SetUp has to run first, because the indirect accessor is layered on the
        // fixture's accessor_.
        phyAccessor_ = std::make_unique<SmiIndirectAccessor>(
            accessor_.get(), &Marvell88EE6176::smiPhyAccessorSettings);
    }

    std::unique_ptr<SmiIndirectAccessor> phyAccessor_;
};

// The expected words follow from the control register's bits: 15 reset, 13 and 6 speed, 12
// autonegotiation, 11 power-down, 8 full duplex. Forcing 100 full duplex on 0x1940 clears bits 12
// and 6 and sets 13, giving 0x2900 with power-down kept. A forced 5000 ends as the gigabit setting
// 0x0940, and 99 as the 10 Mbps one. With autonegotiation the speed argument is not checked: 1000
// on a PHY limited to 100 still gives code 0.
TEST_F(BasicEthernetPhyTest, PhyModeForcesSpeedAndDuplexOrOnlyEnablesAutonegotiation)
{
    struct Case
    {
        uint16_t maxSpeed;
        bool reset;
        bool autonegotiation;
        bool fullDuplex;
        uint16_t speed;
        uint16_t before;
        unsigned code;
        const char* write;  // the control register written, or none
    } cases[] = {
        {100, false, false, true, 1000, 0x1940, 1, nullptr},  // above the maximum
        {100, false, false, true, 100, 0x1940, 0, "2900"},
        {1000, false, false, false, 10, 0x3140, 0, "0000"},
        {1000, false, false, true, 5000, 0x1900, 0, "0940"},
        {1000, false, true, false, 10, 0x2100, 0, "3100"},  // speed and duplex kept
        {100, true, true, true, 1000, 0x0900, 0, "9900"},   // with the reset bit
        {100, true, false, false, 99, 0x1940, 0, "8800"},
    };
    for (const Case& c : cases) {
        model_->pokePhy(3, 0, 0, c.before);
        BasicEthernetPhy phy(phyAccessor_.get(), 3, c.maxSpeed, c.reset);
        // Marked after the poke and the construction, so the writes found below belong to
        // setPhyMode alone.
        markLog();
        EXPECT_EQ(phy.setPhyMode(c.autonegotiation, c.fullDuplex, c.speed).getValue(), c.code)
            << c.before;
        const auto writes = writesTo("phy 03 p0 00");
        if (c.write == nullptr) {
            EXPECT_THAT(writes, IsEmpty());
            EXPECT_EQ(phyRegister(3, 0, 0), c.before);
        } else {
            EXPECT_THAT(writes, ElementsAre(std::string("W ") + c.write)) << c.before;
        }
    }
}

// The mode sits in the top three bits of register 9 and the rest is kept: mode 3 is 0x6000 over
// 0x0300, giving 0x6300. Setting a test mode takes one read and one write; returning to normal
// takes two more for the reset through register 0. The unknown mode 6 is handled like normal
// operation and reads back as 0.
TEST_F(BasicEthernetPhyTest, TestModesAndLeavingThemWithAReset)
{
    BasicEthernetPhy phy(phyAccessor_.get(), 3, 1000, false);
    const struct
    {
        BasicEthernetPhy::TestMode mode;
        size_t accesses;
        uint16_t register9;
    } cases[] = {{BasicEthernetPhy::testMode3, 2, 0x6300},
                 {BasicEthernetPhy::testMode4, 2, 0x8300},
                 {BasicEthernetPhy::normalOperation, 4, 0x0300},
                 {static_cast<BasicEthernetPhy::TestMode>(6), 4, 0x0300}};
    for (const auto& c : cases) {
        markLog();
        ASSERT_FALSE(phy.setTestMode(c.mode).hasError());
        EXPECT_THAT(linesOf("switch 02 phy 03 "), SizeIs(c.accesses)) << c.mode;
        EXPECT_EQ(phyRegister(3, 0, 9), c.register9);
        uint8_t mode = 0xFF;
        ASSERT_FALSE(phy.getTestMode(&mode).hasError());
        EXPECT_EQ(mode, c.register9 >> 13);
    }
    // Mode 0 ended with a software reset (which clears itself).
    EXPECT_THAT(writesTo("phy 03 p0 00"), ElementsAre("W 9940"));
}

// The two identifier registers form one word with the first in the upper half: 0x0141 and 0x0EA1.
// The steps build on each other: the PHY starts powered down with 0x1940, clearing bit 11 leaves
// 0x1140, and the reset then writes 0x9140, so it keeps the power state set before it.
TEST_F(BasicEthernetPhyTest, IdentifierPowerResetAndLink)
{
    BasicEthernetPhy phy(phyAccessor_.get(), 3, 1000, false);
    uint32_t id = 0;
    ASSERT_FALSE(phy.getIdentifier(&id).hasError());
    EXPECT_EQ(id, 0x01410EA1u);

    bool down = false;
    ASSERT_FALSE(phy.getPowerDown(&down).hasError());
    EXPECT_TRUE(down);
    ASSERT_FALSE(phy.setPowerDown(false).hasError());
    EXPECT_EQ(phyRegister(3, 0, 0), 0x1140);
    markLog();
    ASSERT_FALSE(phy.reset().hasError());
    EXPECT_THAT(writesTo("phy 03 p0 00"), ElementsAre("W 9140"));

    // Register 1 carries the link in bit 2, which is set in 0x796D.
    model_->pokePhy(3, 0, 1, 0x796D);
    ASSERT_FALSE(phy.updateLinkStatus().hasError());
    EXPECT_TRUE(phy.getLinkStatus().linkUp);
    EXPECT_EQ(phy.getLinkStatus().speed, 0);  // the generic PHY knows only the link
}

// The link is first brought up so that the later failure has something to lose: a failed status
// read marks the generic PHY as down. The count of 1 limits a fault to a single access, so every
// step starts with a working bus again.
TEST_F(BasicEthernetPhyTest, BusFailuresCarryCodeTwoOnTopAndWriteNoOutput)
{
    BasicEthernetPhy phy(phyAccessor_.get(), 3, 1000, false);
    model_->pokePhy(3, 0, 1, 0x796D);
    ASSERT_FALSE(phy.updateLinkStatus().hasError());

    chassis_->faults().set("smi:02", sim::FaultKind::error, 1);
    uint32_t id = 7;
    EXPECT_EQ(phy.getIdentifier(&id).getValue(), 0x12u);  // the bus's 1, then 2
    EXPECT_EQ(id, 7u);

    // A PHY command that never finishes: the accessor's 2, then the PHY's.
    chassis_->faults().set("switch:02:phy", sim::FaultKind::stuck, 1);
    EXPECT_EQ(phy.updateLinkStatus().getValue(), 0x22u);
    EXPECT_FALSE(phy.getLinkStatus().linkUp);

    // Changing the power bit starts with a read of the control register. When that read fails
    // nothing may be written, since the other bits would be unknown.
    chassis_->faults().set("smi:02", sim::FaultKind::error, 1);
    markLog();
    EXPECT_EQ(phy.setPowerDown(true).getValue(), 0x12u);
    EXPECT_THAT(writesTo("phy 03 p0 00"), IsEmpty());
}

using MarvellPhyTest = SwitchFixture;

// Register 17 holds the speed in bits 15 and 14, full duplex in 13 and the link in 10. 0xAC00 is
// therefore binary 10 for 1000, full duplex and up, while 0x6400 is 01 for 100.
TEST_F(MarvellPhyTest, CopperStatusGivesLinkDuplexAndSpeed)
{
    BasicEthernetPhy* phy = driver_->getPhy(2);
    const struct
    {
        uint16_t register17;
        unsigned code;
        bool up;
        bool fullDuplex;
        uint16_t speed;
    } steps[] = {
        {0xAC00, 0, true, true, 1000},
        {0x0000, 0, false, false, 10},
        {0x6400, 0, true, true, 100},
        {0xC400, 3, true, false, 100},  // reserved speed
    };
    // The order of the steps matters. The reserved speed code in 0xC400 gives error 3 but still
    // updates link and duplex, and the speed of 100 it reports is left from the step before.
    for (const auto& s : steps) {
        model_->pokePhy(2, 0, 17, s.register17);
        EXPECT_EQ(phy->updateLinkStatus().getValue(), s.code) << s.register17;
        const EthernetLinkStatus status = phy->getLinkStatus();
        EXPECT_EQ(status.linkUp, s.up) << s.register17;
        EXPECT_EQ(status.fullDuplex, s.fullDuplex) << s.register17;
        EXPECT_EQ(status.speed, s.speed) << s.register17;
    }
    // Every access selects page 0 first.
    markLog();
    EXPECT_EQ(phy->updateLinkStatus().getValue(), 3u);
    // The log shows register numbers in hex: 16 is the page register 22, and 11 is register 17.
    EXPECT_THAT(linesOf("switch 02 phy 02 "), ElementsAre("16 W 0000", "p0 11 R C400"));

    // A failed read keeps the last status: the link is not marked down.
    model_->pokePhy(2, 0, 17, 0xAC00);
    ASSERT_FALSE(phy->updateLinkStatus().hasError());
    chassis_->faults().set("smi:02", sim::FaultKind::error, 1);
    // The mask keeps only the PHY's own code, the lowest digit, and ignores which lower layer
    // failed.
    EXPECT_EQ(phy->updateLinkStatus().getValue() & 0xF, 2u);
    EXPECT_TRUE(phy->getLinkStatus().linkUp);
    EXPECT_EQ(phy->getLinkStatus().speed, 1000);
}

// 0x0E00 combines link 0x0800, full duplex 0x0400 and gigabit 0x0200. The status comes from
// register 0 of device 0x15 with a single read and no PHY command. Unlike the copper PHYs, this
// one drops the link when the read fails.
TEST_F(MarvellPhyTest, PortFiveTakesItsLinkFromThePortStatusRegister)
{
    BasicEthernetPhy* phy = driver_->getPhy(5);
    model_->pokeInternal(0x15, 0, 0x0E00);
    ASSERT_FALSE(phy->updateLinkStatus().hasError());
    EXPECT_EQ(phy->getLinkStatus().getHumanReadableStatus(), std::string("1000 Mbps full-duplex"));
    EXPECT_THAT(linesOf("switch 02 15 "), ElementsAre("00 R 0E00"));

    chassis_->faults().set("smi:02", sim::FaultKind::error, 1);
    EXPECT_EQ(phy->updateLinkStatus().getValue(), 0x12u);
    EXPECT_FALSE(phy->getLinkStatus().linkUp);
}

// Bits 6 and 5 of register 16 select the crossover, and the value read back is not the raw field:
// 0 reads as 1, 1 as 2 and 3 as 0. An unknown mode such as 9 is written like mdi. Each case starts
// from 0x3060, so an unwritten field would show, and each must end with one reset.
TEST_F(MarvellPhyTest, CrossoverModeIsWrittenAndTakesEffectThroughAReset)
{
    auto* phy = static_cast<Marvell88EE6176Phy*>(driver_->getPhy(0));
    const struct
    {
        Marvell88EE6176Phy::MdiCrossoverMode mode;
        const char* register16;
        uint8_t readBack;
    } cases[] = {{Marvell88EE6176Phy::mdix, "W 3020", 2},
                 {Marvell88EE6176Phy::mdi, "W 3000", 1},
                 {Marvell88EE6176Phy::automaticCrossover, "W 3060", 0},
                 {static_cast<Marvell88EE6176Phy::MdiCrossoverMode>(9), "W 3000", 1}};
    for (const auto& c : cases) {
        model_->pokePhy(0, 0, 16, 0x3060);
        markLog();
        ASSERT_FALSE(phy->setMdiMode(c.mode).hasError());
        EXPECT_THAT(writesTo("phy 00 p0 10"), ElementsAre(c.register16)) << c.mode;
        EXPECT_THAT(writesTo("phy 00 p0 00"), ElementsAre("W 9940"));
        uint8_t mode = 0xFF;
        ASSERT_FALSE(phy->getMdiMode(&mode).hasError());
        EXPECT_EQ(mode, c.readBack);
    }
    // The reserved field value: success, output untouched.
    model_->pokePhy(0, 0, 16, 0x3040);
    uint8_t mode = 0xAA;
    EXPECT_FALSE(phy->getMdiMode(&mode).hasError());
    EXPECT_EQ(mode, 0xAA);
}

// PHY 6 of the driver answers at address 15, with its registers on page 1. The page is selected
// again before the write as well as before the read, and clearing bit 11 turns 0x1940 into 0x1140.
TEST_F(MarvellPhyTest, SerDesPowersUpOnPageOneOfPhyFifteen)
{
    ASSERT_FALSE(driver_->getPhy(6)->setPowerDown(false).hasError());
    EXPECT_THAT(linesOf("switch 02 phy 0F "),
                ElementsAre("16 W 0001", "p1 00 R 1940", "16 W 0001", "p1 00 W 1140"));
    model_->pokePhy(15, 1, 17, 0xAC00);
    ASSERT_FALSE(driver_->getPhy(6)->updateLinkStatus().hasError());
    EXPECT_TRUE(driver_->getPhy(6)->getLinkStatus().linkUp);
}

// The output variables start with values no call should produce, so any write to them shows up at
// the end. The empty log proves that the calls are refused before a bus access, not after a failed
// one.
TEST_F(MarvellPhyTest, OperationsTheHardwareLacksAnswerOneAndTouchNothing)
{
    auto* serDes = static_cast<Marvell88EE6176SerDesPhy*>(driver_->getPhy(6));
    auto* port5 = static_cast<Marvell88EE6176SwitchPortPhy*>(driver_->getPhy(5));
    bool flag = true;
    uint8_t byte = 0xAA;
    uint16_t speed = 0xAAAA;
    uint32_t id = 0xAAAA;
    const std::vector<std::pair<const char*, std::function<ErrorCode()>>> calls = {
        {"serdes reset", [&] { return serDes->reset(); }},
        {"serdes mode", [&] { return serDes->setPhyMode(false, true, 100); }},
        {"serdes id", [&] { return serDes->getIdentifier(&id); }},
        {"serdes get mode", [&] { return serDes->getPhyMode(&flag, &flag, &speed); }},
        {"port5 reset", [&] { return port5->reset(); }},
        {"port5 power", [&] { return port5->setPowerDown(false); }},
        {"port5 get power", [&] { return port5->getPowerDown(&flag); }},
        {"port5 mode", [&] { return port5->setPhyMode(true, true, 1000); }},
        {"port5 test", [&] { return port5->setTestMode(BasicEthernetPhy::normalOperation); }},
        {"port5 get test", [&] { return port5->getTestMode(&byte); }},
        {"port5 id", [&] { return port5->getIdentifier(&id); }},
        {"port5 get mode", [&] { return port5->getPhyMode(&flag, &flag, &speed); }},
    };
    for (const auto& call : calls) {
        EXPECT_EQ(call.second().getValue(), 1u) << call.first;
    }
    EXPECT_THAT(newLines(), IsEmpty());
    EXPECT_TRUE(flag);
    EXPECT_EQ(byte, 0xAA);
    EXPECT_EQ(speed, 0xAAAA);
    EXPECT_EQ(id, 0xAAAAu);
}

}  // namespace
