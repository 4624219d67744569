/*
 * Sends SpiDevice transfers over the simulated SPI buses and checks the bytes, the chip select and
 * the log. EchoChip answers with data that depends on what was sent, so a test can tell received
 * bytes from its own. The later tests cover fault codes, the lock shared between nodes of one
 * controller, and LinuxSpiBus on the simulated node.
 */
#include "sim/SimSpiBus.h"

#include "ChassisFixture.h"
#include "runtime/hw/GpioBusPin.h"
#include "runtime/hw/LinuxSpiBus.h"
#include "runtime/hw/SpiDevice.h"
#include "sim/SimPlatform.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using ::testing::ElementsAre;

// Answers each byte with its complement, and counts selections.
class EchoChip : public sim::SpiChip
{
public:
    void select() override { ++selections; }
    void transfer(const uint8_t* tx, uint8_t* rx, size_t length, uint8_t) override
    {
        for (size_t i = 0; i < length; ++i) {
            // The complement differs from the input for every byte, so a buffer that was merely
            // copied or left alone does not pass for an answer.
            rx[i] = static_cast<uint8_t>(~tx[i]);
        }
    }
    int selections = 0;
};

using SimSpiBusTest = ChassisFixture;

TEST_F(SimSpiBusTest, CommandFormIsOneSelectionWithTheGpioChipSelectHeld)
{
    sim::SimSpiBus& bus = *chassis_->findSpiBus("/dev/spidev3.0");
    auto chip = std::make_shared<EchoChip>();
    bus.setChip(chip);
    sim::SimGpioBank& bank = chassis_->addGpioBank("cs", 4);
    GpioBusPin chipSelect(&bank, 0);
    // The chip select is a pin of the simulated bank, so its edges appear in the same log as the
    // transfer and their order can be checked.
    const SpiBus::CommonSettings settings = {&chipSelect, 2500000, 3};
    SpiDevice device(&bus, &settings);
    const uint8_t command[1] = {0x80};
    const uint8_t data[2] = {0x01, 0x02};
    markLog();
    ASSERT_FALSE(device.writeWithCommand(command, 1, data, 2).hasError());
    EXPECT_EQ(chip->selections, 1);
    // Command and data are two parts of one transaction: the pin goes low once before them and
    // high once after them.
    EXPECT_THAT(newLines(),
                ElementsAre("gpio cs 0 = 0", "spidev3.0 mode 3 W 80 | W 01 02", "gpio cs 0 = 1"));

    uint8_t rx[2] = {};
    markLog();
    ASSERT_FALSE(device.exchange(data, rx, 2).hasError());
    EXPECT_THAT(rx, ElementsAre(0xFE, 0xFD));
    ASSERT_FALSE(device.fill(0x5A, 3).hasError());
    ASSERT_FALSE(device.read(rx, 2).hasError());
    EXPECT_THAT(rx, ElementsAre(0xFF, 0xFF));  // read sends zeros
    const std::vector<std::string> lines = newLines();
    // Each transfer logs three lines: select low, the data, select high. The data lines of the
    // three calls are therefore at 1, 4 and 7.
    EXPECT_EQ(lines.at(1), "spidev3.0 mode 3 X 01 02 / FE FD");
    EXPECT_EQ(lines.at(4), "spidev3.0 mode 3 W 5A 5A 5A");
    EXPECT_EQ(lines.at(7), "spidev3.0 mode 3 R FF FF");
}

TEST_F(SimSpiBusTest, ChipSelectThatCannotBeDrivenFailsTheTransferUnsent)
{
    sim::SimSpiBus& bus = *chassis_->findSpiBus("/dev/spidev3.0");
    auto chip = std::make_shared<EchoChip>();
    bus.setChip(chip);
    sim::SimGpioBank& bank = chassis_->addGpioBank("cs", 4);
    GpioBusPin chipSelect(&bank, 0);
    const SpiBus::CommonSettings settings = {&chipSelect, 2500000, 3};
    SpiDevice device(&bus, &settings);
    const uint8_t data[2] = {0x01, 0x02};
    // The single failure is used up by the attempt to pull the select low, before a byte could be
    // sent.
    chassis_->faults().set("gpio:cs", sim::FaultKind::error, 1);
    markLog();
    EXPECT_EQ(device.write(data, 2).getValue(), 1u);
    // The chip was never selected, so it saw nothing of the failed write.
    EXPECT_EQ(chip->selections, 0);
    EXPECT_THAT(newLines(), ElementsAre("gpio cs ERROR", "spidev3.0 mode 3 ERROR"));
}

TEST_F(SimSpiBusTest, FaultsGiveTheCodesOfTheRealBus)
{
    SpiBus& bus = *chassis_->findSpiBus("spidev3.1");
    const SpiBus::CommonSettings settings = {nullptr, 2500000, 1};
    SpiDevice device(&bus, &settings);
    uint8_t byte = 0;
    chassis_->faults().set("/dev/spidev3.1", sim::FaultKind::error, 1);
    EXPECT_EQ(device.exchange(&byte, &byte, 1).getValue(), 1u);
    chassis_->faults().set("/dev/spidev3.1", sim::FaultKind::missing);
    // A missing node has its own code, 2, apart from the 1 of a failed transfer.
    EXPECT_EQ(device.exchange(&byte, &byte, 1).getValue(), 2u);
    chassis_->faults().clear("/dev/spidev3.1");
    // Both buffers may be null; the transfer still runs and succeeds. An empty list of
    // transactions is no error either.
    EXPECT_FALSE(device.exchange(nullptr, nullptr, 1).hasError());
    EXPECT_FALSE(bus.executeTransactions(nullptr, 0, &settings).hasError());
}

TEST_F(SimSpiBusTest, NodesOfOneControllerShareTheLock)
{
    sim::SimPlatform platform(*chassis_);
    SpiBus* chip = platform.spiBus("/dev/spidev3.0");
    SpiBus* glitch = platform.spiBus("/dev/spidev3.2");
    std::atomic<bool> taken{false};
    chip->lock();
    // Blocks in lock for as long as this thread holds the other node's bus, so taken can turn true
    // only after the unlock below.
    std::thread other([&] {
        glitch->lock();
        taken = true;
        glitch->unlock();
    });
    // Looks over 30 ms for the other thread getting in, which it would were
    // the lock not shared; it must not.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(taken);
    chip->unlock();
    // Joining first guarantees that the other thread has set taken before it is checked.
    other.join();
    EXPECT_TRUE(taken);
}

TEST_F(SimSpiBusTest, LinuxDriverOnTheSimulatedNode)
{
    sim::SimPlatform platform(*chassis_);
    bxr::Platform::select(&platform);
    // The chip is set on the chassis's bus; the driver opened below reaches it through the node of
    // the same name.
    chassis_->findSpiBus("spidev3.0")->setChip(std::make_shared<EchoChip>());
    {
        LinuxSpiBus driver;
        // The qualified call picks the open of DeviceFile, which takes just the path.
        ASSERT_EQ(driver.DeviceFile::open(bxr::SystemRoot::resolve("/dev/spidev3.0").c_str()), 0);
        const SpiBus::CommonSettings settings = {nullptr, 2500000, 1};
        SpiDevice device(&driver, &settings);
        const uint8_t tx[2] = {0x0F, 0xF0};
        uint8_t rx[2] = {};
        markLog();
        ASSERT_FALSE(device.exchange(tx, rx, 2).hasError());
        EXPECT_THAT(rx, ElementsAre(0xF0, 0x0F));
        EXPECT_THAT(newLines(), ElementsAre("spidev3.0 mode 1 X 0F F0 / F0 0F"));
    }
    // The driver's scope has ended by now, so it was destroyed while the platform was still
    // selected.
    bxr::Platform::select(nullptr);
}

}  // namespace
