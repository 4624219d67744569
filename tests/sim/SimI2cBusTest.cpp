/*
 * Runs EEPROM and register-chip traffic over the simulated I2C buses and checks both the data and
 * the exact transactions in the log. Drivers take the eight-bit form of an address while attach,
 * fault targets and the log use the seven-bit form, so 0xA0 in a call appears as 50 in a line. The
 * last test goes through LinuxI2cBus and the device node instead of calling the simulated bus
 * directly, and needs a selected platform for that.
 */
#include "sim/SimI2cBus.h"

#include "ChassisFixture.h"
#include "runtime/hw/Eeprom24xx.h"
#include "runtime/hw/I2cDevice.h"
#include "runtime/hw/LinuxI2cBus.h"
#include "sim/RegisterChip.h"
#include "sim/SimPlatform.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

// The first field holds the flags. With none set, a register read is one combined transaction;
// kSplitRead, used further down, makes it two.
const I2cBus::Settings kExpander = {0, 1000, 400000, 1};

using SimI2cBusTest = ChassisFixture;

// The real EEPROM driver on the simulated chip: pages, polling and the log.
TEST_F(SimI2cBusTest, EepromDriverWritesPagesAndPollsTheChip)
{
    sim::SimI2cBus& bus = *chassis_->findI2cBus("/dev/i2c-2");
    Eeprom24xx eeprom(&bus, 0xA0, Eeprom24xx::type24xx512, 0);
    const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    markLog();
    // Ten bytes from 124 cross a page boundary at 128: four go to 0x007C, then six to 0x0080. Each
    // page is followed by polls until the chip acknowledges again.
    ASSERT_FALSE(eeprom.write(124, data, 10).hasError());
    // While the chip programs a page it acknowledges nothing: the bytes of a
    // refused poll never reach the wire.
    EXPECT_THAT(newLines(),
                ElementsAre("i2c-2 50 W 00 7C 00 01 02 03", "i2c-2 50 W NACK", "i2c-2 50 W NACK",
                            "i2c-2 50 W 00 7C", "i2c-2 50 W 00 80 04 05 06 07 08 09",
                            "i2c-2 50 W NACK", "i2c-2 50 W NACK", "i2c-2 50 W 00 80"));
    uint8_t back[10] = {};
    markLog();
    ASSERT_FALSE(eeprom.read(124, back, 10).hasError());
    EXPECT_THAT(back, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
    // The read is divided at the same boundary as the write, but needs no polling.
    EXPECT_THAT(newLines(), ElementsAre("i2c-2 50 W 00 7C R 00 01 02 03",
                                        "i2c-2 50 W 00 80 R 04 05 06 07 08 09"));
}

TEST_F(SimI2cBusTest, EepromContentsSurviveARestart)
{
    {
        // The driver keeps a pointer to a bus of the current chassis, so its scope ends before
        // that chassis is replaced.
        Eeprom24xx eeprom(chassis_->findI2cBus("i2c-2"), 0xA0, Eeprom24xx::type24xx512, 0);
        ASSERT_FALSE(eeprom.fill(65000, 0x42, 300).hasError());
    }
    // The new chassis shares only root_ with the old one, so the contents must come back from
    // there.
    chassis_ = std::make_unique<sim::SimChassis>(root_);
    chassis_->populateStandard();
    Eeprom24xx eeprom(chassis_->findI2cBus("i2c-2"), 0xA0, Eeprom24xx::type24xx512, 0);
    uint8_t back[3] = {};
    ASSERT_FALSE(eeprom.read(64999, back, 3).hasError());
    // 64999 lies just before the filled range and still reads as erased; 65000 and 65001 are its
    // first two bytes.
    EXPECT_THAT(back, ElementsAre(0xFF, 0x42, 0x42));
}

TEST_F(SimI2cBusTest, SmallEepromAnswersAtItsBlockAddresses)
{
    sim::SimI2cBus& bus = *chassis_->findI2cBus("i2c-1");
    chassis_->addEeprom(bus, 0xA0, Eeprom24xx::type24xx08);
    Eeprom24xx eeprom(&bus, 0xA0, Eeprom24xx::type24xx08, 0);
    const uint8_t data[2] = {0xAB, 0xCD};
    markLog();
    // The chip has 256-byte blocks, each at its own bus address. 0x2FF is block 2, offset FF, so
    // the log shows 50 + 2 = 52. 0x0FF has the same offset in block 0, and reading both back shows
    // that they do not overlap.
    ASSERT_FALSE(eeprom.write(0x2FF, data, 1).hasError());
    ASSERT_FALSE(eeprom.write(0x0FF, data + 1, 1).hasError());
    EXPECT_EQ(newLines().at(0), "i2c-1 52 W FF AB");
    uint8_t back = 0;
    ASSERT_FALSE(eeprom.read(0x2FF, &back, 1).hasError());
    EXPECT_EQ(back, 0xAB);
    ASSERT_FALSE(eeprom.read(0x0FF, &back, 1).hasError());
    EXPECT_EQ(back, 0xCD);
}

TEST_F(SimI2cBusTest, FaultsGiveTheCodesOfTheRealBus)
{
    sim::SimI2cBus& bus = *chassis_->findI2cBus("i2c-2");
    Eeprom24xx eeprom(&bus, 0xA0, Eeprom24xx::type24xx512, 0);
    uint8_t data[4] = {};
    struct Case
    {
        const char* target;
        sim::FaultKind kind;
        // The error value the read must return for this fault. A missing chip gives the same code
        // as one that does not acknowledge, while a missing bus gives the code of a general error.
        unsigned read;
    } cases[] = {
        {"i2c-2:50", sim::FaultKind::nack, 0x12},
        {"i2c-2:50", sim::FaultKind::timeout, 0x22},
        {"i2c-2:50", sim::FaultKind::error, 0x32},
        {"i2c-2:50", sim::FaultKind::missing, 0x12},
        {"/dev/i2c-2", sim::FaultKind::timeout, 0x22},
        {"/dev/i2c-2", sim::FaultKind::missing, 0x32},  // closed bus
    };
    for (const Case& c : cases) {
        chassis_->faults().set(c.target, c.kind, 1);
        EXPECT_EQ(eeprom.read(0, data, 4).getValue(), c.read)
            << c.target << " " << sim::Faults::name(c.kind);
        // Removes whatever is left of the fault, so the read after it shows that the bus has
        // recovered and the next case starts fresh.
        chassis_->faults().clear(c.target);
        EXPECT_FALSE(eeprom.read(0, data, 4).hasError());
    }
    // No chip at all: the address is not acknowledged.
    Eeprom24xx absent(&bus, 0xA8, Eeprom24xx::type24xx512, 0);
    markLog();
    EXPECT_EQ(absent.read(0, data, 1).getValue(), 0x12u);
    EXPECT_THAT(newLines(), ElementsAre("i2c-2 54 W NACK"));
}

TEST_F(SimI2cBusTest, ReadModifyWriteOnARegisterChip)
{
    sim::SimI2cBus& bus = *chassis_->findI2cBus("i2c-2");
    auto expander = std::make_shared<sim::RegisterChip>();
    bus.attach(0x20, expander);
    expander->poke(0x0F, 0x3C);
    I2cDevice device(&bus, 0x40, &kExpander);
    markLog();
    // Only the masked bits change: 0x3C keeps its upper half, 0x30, and takes the lower half of
    // 0xA5, 0x05, which makes 0x35.
    ASSERT_FALSE(device.modifyBits(0x0F, 0x0F, 0xA5).hasError());
    EXPECT_THAT(newLines(), ElementsAre("i2c-2 20 W 0F R 3C", "i2c-2 20 W 0F 35"));
    uint8_t value = 0;
    expander->peek(0x0F, &value);
    EXPECT_EQ(value, 0x35);

    const I2cBus::Settings split = {I2cBus::kSplitRead, 1000, 400000, 1};
    markLog();
    ASSERT_FALSE(bus.read(0x40, 0x0F, &value, 1, &split).hasError());
    EXPECT_THAT(newLines(), ElementsAre("i2c-2 20 W 0F", "i2c-2 20 R 35"));
}

// Code that opens the node itself reaches the same chips through i2c-dev.
TEST_F(SimI2cBusTest, LinuxDriverOnTheSimulatedNodeReachesTheSameChips)
{
    sim::SimPlatform platform(*chassis_);
    bxr::Platform::select(&platform);
    auto expander = std::make_shared<sim::RegisterChip>();
    chassis_->findI2cBus("i2c-2")->attach(0x20, expander);
    {
        LinuxI2cBus driver;
        ASSERT_EQ(driver.open(bxr::SystemRoot::resolve("/dev/i2c-2").c_str()), 0);
        EXPECT_TRUE(driver.getSupportedFunctions().isNoStartSupported());
        const uint8_t data[2] = {0x0C, 0x0D};
        markLog();
        // The chip moves on to the next register after each byte, so 0x0C lands in 0x0F and 0x0D
        // in 0x10, where the read below finds it.
        EXPECT_FALSE(driver.write(0x40, 0x0F, data, 2, &kExpander).hasError());
        uint8_t value = 0;
        EXPECT_FALSE(driver.read(0x40, 0x10, &value, 1, &kExpander).hasError());
        EXPECT_EQ(value, 0x0D);
        // 0x44 is seven-bit address 22, where nothing is attached. This driver reports the refusal
        // as 1, not as the 0x12 the simulated bus returns when called directly.
        EXPECT_EQ(driver.read(0x44, 0x10, &value, 1, &kExpander).getValue(), 1u);
        EXPECT_FALSE(driver.reset().hasError());
        // The list is complete, so it also shows that reset put nothing on the wire.
        EXPECT_THAT(newLines(),
                    ElementsAre("i2c-2 20 W 0F 0C 0D", "i2c-2 20 W 10 R 0D", "i2c-2 22 W NACK"));

        chassis_->faults().set("/dev/i2c-1", sim::FaultKind::missing);
        LinuxI2cBus absent;
        EXPECT_EQ(absent.open(bxr::SystemRoot::resolve("/dev/i2c-1").c_str()), -1);
    }
    // The platform is a local of this test and must not stay selected after it ends.
    bxr::Platform::select(nullptr);
}

}  // namespace
