/*
 * Runs the real 88E6193X driver against the simulated chip and compares what the driver reports
 * with what the model holds. A driver call passes through one of three accessors to the Linux bus
 * class, which the selected simulation platform connects to the chassis. The tests look at the
 * other end through model_, with its peek, poke and list methods, or through the transaction log.
 * Faults set on the chassis make a table unit look busy or stuck, so that the driver's error codes
 * can be checked.
 */
#include "sim/Marvell88E6193XChip.h"

#include "ChassisFixture.h"
#include "network/Marvell88E6193X.h"
#include "network/Marvell88E6193XSerdesPhy.h"
#include "network/Marvell88E6193XSwitchPort.h"
#include "network/SmiIndirectAccessor.h"
#include "network/SmiIndirectAccessorC45.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/LinuxSmiBus.h"
#include "runtime/hw/Platform.h"
#include "sim/SimPlatform.h"

#include <gmock/gmock.h>

#include <memory>

namespace {

using ::testing::Contains;

// The 88E6193X driver on the simulated "/dev/smi", reaching the model at
// 0x04 as the daemon does: the multi-chip pair for the register blocks, the
// pair 0x18/0x19 for the copper PHYs and the SerDes lanes.
class Marvell88E6193XChipTest : public ChassisFixture
{
protected:
    // The accessors are given the addresses of these settings, so they are static and outlive each
    // accessor.
    static constexpr SmiIndirectAccessor::Settings kSwitch = {0x04, 0, 1, 20};
    static constexpr SmiIndirectAccessor::Settings kPhy = {0x04, 0x18, 0x19, 20};
    static constexpr SmiIndirectAccessorC45::Settings kSerdes = {0x04, 4, 0x18, 0x19, 20};

    // Builds the chain from the bottom up, since each layer takes plain pointers to the one below.
    // The platform must be selected before the bus is opened, or "/dev/smi" would not lead to the
    // simulation. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        ChassisFixture::SetUp();
        platform_ = std::make_unique<sim::SimPlatform>(*chassis_);
        bxr::Platform::select(platform_.get());
        bus_ = std::make_unique<LinuxSmiBus>(bxr::SystemRoot::resolve("/dev/smi").c_str());
        ASSERT_TRUE(bus_->isValid());
        switchAccessor_ = std::make_unique<SmiIndirectAccessor>(bus_.get(), &kSwitch);
        phyAccessor_ = std::make_unique<SmiIndirectAccessor>(bus_.get(), &kPhy);
        serdesAccessor_ = std::make_unique<SmiIndirectAccessorC45>(bus_.get(), &kSerdes);
        driver_ = std::make_unique<Marvell88E6193X>(switchAccessor_.get(), phyAccessor_.get(),
                                                    serdesAccessor_.get());
        // The cast gives null if another kind of switch sits at 0x04, so the check covers both the
        // address and the type.
        model_ = std::dynamic_pointer_cast<sim::Marvell88E6193XChip>(chassis_->findSwitch(0x04));
        ASSERT_NE(model_, nullptr);
        // The mark comes last, so that newLines() shows only what the test itself causes.
        markLog();
    }

    // Takes the chain down in the reverse order, because the upper objects hold plain pointers to
    // the lower ones. The platform is deselected before it is destroyed, so no dangling pointer
    // stays selected. Resetting an empty pointer does nothing, which also covers a SetUp that
    // stopped halfway.
    void TearDown() override
    {
        driver_.reset();
        serdesAccessor_.reset();
        phyAccessor_.reset();
        switchAccessor_.reset();
        bus_.reset();
        bxr::Platform::select(nullptr);
        platform_.reset();
        ChassisFixture::TearDown();
    }

    std::unique_ptr<sim::SimPlatform> platform_;
    std::unique_ptr<LinuxSmiBus> bus_;
    std::unique_ptr<SmiIndirectAccessor> switchAccessor_;
    std::unique_ptr<SmiIndirectAccessor> phyAccessor_;
    std::unique_ptr<SmiIndirectAccessorC45> serdesAccessor_;
    std::unique_ptr<Marvell88E6193X> driver_;
    std::shared_ptr<sim::Marvell88E6193XChip> model_;
};

TEST_F(Marvell88E6193XChipTest, TheChassisHoldsTwoOfThemBesideThe88E6176)
{
    EXPECT_NE(std::dynamic_pointer_cast<sim::Marvell88E6193XChip>(chassis_->findSwitch(0x08)),
              nullptr);
    EXPECT_EQ(chassis_->findSwitch(0x04)->getPortCount(), 11);
    EXPECT_EQ(std::dynamic_pointer_cast<sim::Marvell88E6193XChip>(chassis_->findSwitch(0x02)),
              nullptr);
}

TEST_F(Marvell88E6193XChipTest, TablesTakeElevenPortEntries)
{
    Marvell88E6193X::AtuEntry atu;
    atu.mac = 0x01005E000840ull;
    // 0x608 sets bits 10, 9 and 3, so the vector reaches past the seven ports of the 88E6176.
    atu.portVector = 0x608;
    ASSERT_FALSE(driver_->atuLoadEntry(&atu).hasError());
    Marvell88E6193X::VtuEntry vtu;
    vtu.vid = 100;
    vtu.memberTag[7] = Marvell88E6193X::notMember;
    vtu.memberTag[10] = Marvell88E6193X::tagged;
    ASSERT_FALSE(driver_->vtuLoadEntry(&vtu).hasError());
    EXPECT_EQ(model_->listAtu(), "000/01:00:5E:00:08:40/7/608");
    // The member string has one digit per port, port 0 first: the 3 is port 7 (notMember) and the
    // 2 is port 10 (tagged). VID 100 is listed as 064.
    EXPECT_EQ(model_->listVtu(), "064/000/00/00000003002");
    EXPECT_THAT(newLines(), Contains("switch 04 atu load 000 01:00:5E:00:08:40 7 608"));
    // The second chip of this kind has tables of its own, so a load that went to the wrong address
    // would show here.
    EXPECT_TRUE(chassis_->findSwitch(0x08)->atu().empty());

    // Purging uses the same load call; only the state differs, and the MAC address still picks the
    // entry.
    atu.state = Marvell88E6193X::purge;
    ASSERT_FALSE(driver_->atuLoadEntry(&atu).hasError());
    EXPECT_EQ(model_->listAtu(), "");
}

TEST_F(Marvell88E6193XChipTest, TableFaultsShowAsBusyAndStuckUnits)
{
    Marvell88E6193X::AtuEntry atu;
    // The two faults hit different moments: a busy unit is refused before the operation starts,
    // while a stuck one accepts the operation and never finishes it. The driver has a separate
    // code for each, and the stuck load leaves the VTU empty.
    chassis_->faults().set("switch:04:atu", sim::FaultKind::busy, 1);
    EXPECT_EQ(driver_->atuLoadEntry(&atu).getValue(), Marvell88E6193X::kAtuBusy);
    chassis_->faults().set("switch:04:vtu", sim::FaultKind::stuck, 1);
    Marvell88E6193X::VtuEntry vtu;
    EXPECT_EQ(driver_->vtuLoadEntry(&vtu).getValue(), Marvell88E6193X::kTableStuck);
    EXPECT_TRUE(model_->vtu().empty());
}

TEST_F(Marvell88E6193XChipTest, CountersExtendedValuesAndScheduleOfAPort)
{
    // 65538 is 0x00010002, so both 16-bit halves count. Swapped halves would give 131073 and a
    // lost upper half 2.
    ASSERT_TRUE(model_->pokeCounter(10, Marvell88E6193X::outOctets, 65538));
    uint32_t value = 0;
    Marvell88E6193XSwitchPort& port = *driver_->getSwitchPort(10);
    ASSERT_FALSE(port.readCounter(Marvell88E6193X::outOctets, &value).hasError());
    EXPECT_EQ(value, 65538u);

    // The two types differ, so a mix-up of their registers would show when they are read back.
    ASSERT_FALSE(port.setPortEtype(0x88B5).hasError());
    ASSERT_FALSE(port.setPortADtype(0x9100).hasError());
    uint16_t etherType = 0;
    uint16_t adType = 0;
    ASSERT_FALSE(port.getPortEtype(&etherType).hasError());
    ASSERT_FALSE(port.getPortADtype(&adType).hasError());
    EXPECT_EQ(etherType, 0x88B5);
    EXPECT_EQ(adType, 0x9100);

    ASSERT_FALSE(port.setPortSchedule(static_cast<Marvell88E6193XSwitchPort::PortScheduleMode>(7))
                     .hasError());
    // Starts at zero, so the 7 can only come from the chip.
    Marvell88E6193XSwitchPort::PortScheduleMode mode{};
    ASSERT_FALSE(port.getPortSchedule(&mode).hasError());
    EXPECT_EQ(mode, 7u);

    // Ports are devices 0 to 10 on this chip, so port 10 is device 10; on the 88E6176 port n is
    // device 0x10 + n.
    ASSERT_TRUE(model_->pokeInternal(10, 0, 0x0E00));
    bool up = false;
    bool full = false;
    Marvell88E6193XSwitchPort::LinkSpeed speed{};
    ASSERT_FALSE(port.getLinkState(&up, &full, &speed).hasError());
    EXPECT_TRUE(up);
    EXPECT_EQ(speed, Marvell88E6193XSwitchPort::speed1000);
}

TEST_F(Marvell88E6193XChipTest, PhysAndSerdesLanesBehindTheSecondPair)
{
    // The cast proves that PHY 0 is driven as a SerDes lane; PHYs 3 and 8 below are reached as
    // ordinary ones.
    auto* lane = dynamic_cast<Marvell88E6193XSerdesPhy*>(driver_->getPhy(0));
    ASSERT_NE(lane, nullptr);
    ASSERT_FALSE(lane->setPowerDown(false).hasError());
    uint16_t value = 0;
    ASSERT_TRUE(model_->peekSerdes(0, 0xF002, &value));
    EXPECT_EQ(value, 0x8000);
    ASSERT_TRUE(model_->peekSerdes(0, 0x1000, &value));
    EXPECT_EQ(value, 0x0140);
    EXPECT_THAT(newLines(), Contains("switch 04 c45 00 1000 W 0140"));
    // There is no lane 5, and the model says so by its return value.
    EXPECT_FALSE(model_->peekSerdes(5, 0x1000, &value));

    uint32_t id = 0;
    ASSERT_FALSE(driver_->getPhy(3)->getIdentifier(&id).hasError());
    EXPECT_EQ(id, 0x01410DD1u);
    ASSERT_FALSE(driver_->getPhy(8)->setPowerDown(false).hasError());
    EXPECT_TRUE(model_->peekPhy(8, 0, 0, &value));
    // Bit 11 is the power-down bit of the standard control register, and it is clear in 0x1140.
    EXPECT_EQ(value, 0x1140);
}

}  // namespace
