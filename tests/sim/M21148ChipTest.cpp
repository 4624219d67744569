// The crosspoint board driver on the simulated motherboard: both M21148
// models, their SPI nodes, the glitch node and the frame's update line.
#include "sim/M21148Chip.h"

#include "FrameDevicesFixture.h"
#include "app/ZarnGpio.h"
#include "objecttree/RecordingLog.h"
#include "routing/M21148Crosspoint.h"
#include "routing/ZarnCrosspointM21148.h"
#include "sim/ControlSocket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps the registrations instead of running a thread.
class RecordingTimerService : public TimerService
{
public:
    // The callback pointer is dropped, so nothing polls in the background; a poll happens only
    // where a test calls tick() itself.
    int registerTimer(CallbackInterface*, unsigned int periodMs) override
    {
        calls.push_back("register " + std::to_string(periodMs));
        return 0;
    }
    void unregisterTimer(CallbackInterface*) override { calls.push_back("unregister"); }
    std::vector<std::string> calls;
};

class M21148ChipTest : public FrameDevicesFixture
{
protected:
    // The base runs first because the chips are looked up in its chassis_. The cast gives null for
    // another chip type, and the assertion then keeps the test body from running.
    void SetUp() override
    {
        FrameDevicesFixture::SetUp();
        for (unsigned n = 0; n < 2; ++n) {
            chips_[n] = std::dynamic_pointer_cast<sim::M21148Chip>(
                chassis_->findSpiBus(n == 0 ? "spidev3.0" : "spidev3.1")->getChip());
            ASSERT_TRUE(chips_[n]);
        }
        gpio_ = std::make_unique<ZarnGpio>();
        line_ = gpio_->getGpio(ZarnGpio::XpSet);
    }
    // The board was given a raw pointer to the line, so it has to go before line_, and all of them
    // before the fixture takes the simulated devices down.
    void TearDown() override
    {
        board_.reset();
        line_.reset();
        gpio_.reset();
        FrameDevicesFixture::TearDown();
    }
    // Not part of SetUp, so that a test can change chip registers before init() reads them. The
    // assertion leaves only this helper when it fails, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void build()
    {
        board_ = std::make_unique<ZarnCrosspointM21148>(
            platform_->spiBus("/dev/spidev3.0"), platform_->spiBus("/dev/spidev3.1"),
            platform_->spiBus("/dev/spidev3.2"), line_.get(), &timers_, &log_);
        ASSERT_TRUE(board_->init());
    }
    Lines messages() const
    {
        Lines texts;
        for (const RecordingLog::Entry& entry : log_.entries()) {
            texts.push_back(entry.tag + " " + entry.text);
        }
        return texts;
    }

    std::shared_ptr<sim::M21148Chip> chips_[2];
    std::unique_ptr<ZarnGpio> gpio_;
    std::shared_ptr<Gpio> line_;
    RecordingTimerService timers_;
    RecordingLog log_;
    std::unique_ptr<ZarnCrosspointM21148> board_;
};

TEST_F(M21148ChipTest, StartUpSetsEveryChipAndLaneUp)
{
    ASSERT_NO_FATAL_FAILURE(build());
    // The prefix matches both chip nodes and the glitch node, in the order of the transfers: chip
    // messages land on even indices and their glitches on odd ones.
    const Lines spi = newLinesOf("spidev3.");
    ASSERT_GE(spi.size(), 4u);
    // Page 0 forced first, and every chip message followed by its glitch.
    EXPECT_EQ(spi[0], "spidev3.0 mode 1 W BF C0 | W 00");
    for (size_t i = 0; i < spi.size(); i += 2) {
        ASSERT_EQ(spi[i + 1], "spidev3.2 mode 3 - 1") << i;
    }
    const Lines chip0 = newLinesOf("spidev3.0");
    auto has = [&](const std::string& text) {
        return std::find(chip0.begin(), chip0.end(), text) != chip0.end();
    };
    EXPECT_TRUE(has("spidev3.0 mode 1 W 83 C4 | W 00"));  // 0x10 into 0x0F
    EXPECT_TRUE(has("spidev3.0 mode 1 W 80 0D | W C0"));  // lane 0: 0x37 on page 12
    for (const std::shared_ptr<sim::M21148Chip>& chip : chips_) {
        EXPECT_EQ(chip->registerAt(0, 0x0F), 0x10);
        // The masks limit the check to the bits that matter here; the others may hold anything.
        EXPECT_EQ(chip->registerAt(0, 0x03) & 0xF8, 0x98);
        EXPECT_EQ(chip->registerAt(0, 0x10) & 0xC2, 0x82);
        for (uint8_t lane = 0; lane < 48; ++lane) {
            EXPECT_EQ(chip->registerAt(12, lane), 0x37) << int(lane);
            EXPECT_EQ(chip->registerAt(14, lane) & 0x77, 0x20) << int(lane);
        }
    }
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(timers_.calls, (Lines{"register 100"}));
    // The line was made an output, low; no pulse.
    EXPECT_FALSE(chassis_->findNode<sim::FrameGpioNode>(ZarnGpio::kDevicePath)->level(4));
}

TEST_F(M21148ChipTest, AChipWithAnotherCodeIsSetUpAllTheSame)
{
    sim::ControlSocket control(*chassis_);
    EXPECT_EQ(control.execute("reg spidev3.1 0001 0B"), "ok");
    ASSERT_NO_FATAL_FAILURE(build());
    EXPECT_EQ(messages(), (Lines{"HW M21148: invalid M21148 chip code"}));
    EXPECT_EQ(chips_[1]->registerAt(0, 0x0F), 0x10);
    // The address is page and register in hex: 0C is page 12 and 2F is lane 47, the last one, so
    // the set-up ran to its end despite the message.
    EXPECT_EQ(control.execute("peek spidev3.1 0C2F"), "ok 37");
}

TEST_F(M21148ChipTest, ASwitchIsWrittenIntoPageThreeAndTakenOverOnTheRisingEdge)
{
    ASSERT_NO_FATAL_FAILURE(build());
    CrosspointHardwareInterface* router = board_->getCrosspointHardwareInterface();
    // Puts the start-up traffic behind the mark, so that newLines() holds only what the switch
    // causes.
    markLog();
    router->connect(1, 2);
    EXPECT_TRUE(router->commit().empty());
    // Each chip gets a page select and two writes, each followed by a glitch, and one low-high
    // pulse on the line then serves both chips. A frame is a 1, a 0, eight register bits, eight
    // value bits and six zeros: 85 CB 80 puts 0x2E (46) into register 0x17 (23), and BF C0 C0 puts
    // 3 into 0xFF, the page select.
    const Lines expected = {
        "spidev3.0 mode 1 W BF C0 | W C0",  "spidev3.2 mode 3 - 1",
        "spidev3.0 mode 1 W 85 CB | W 80",  "spidev3.2 mode 3 - 1",
        "spidev3.0 mode 1 W 85 8B | W C0",  "spidev3.2 mode 3 - 1",
        "spidev3.1 mode 1 W BF C0 | W C0",  "spidev3.2 mode 3 - 1",
        "spidev3.1 mode 1 W 85 CB | W 80",  "spidev3.2 mode 3 - 1",
        "spidev3.1 mode 1 W 85 8B | W C0",  "spidev3.2 mode 3 - 1",
        "ioctl /dev/zarngpio 0000029E = 0", "ioctl /dev/zarngpio 0000029E = 1",
    };
    EXPECT_EQ(newLines(), expected);
    sim::ControlSocket control(*chassis_);
    for (const char* node : {"spidev3.0", "spidev3.1"}) {
        EXPECT_EQ(control.execute(std::string("peek ") + node + " 0317"), "ok 2E");
        EXPECT_EQ(control.execute(std::string("peek ") + node + " 0316"), "ok 2F");
        EXPECT_EQ(control.execute(std::string("peek ") + node + " active 17"), "ok 2E");
    }

    // Staged but not yet taken over: the active configuration stays.
    router->disconnect(0, 2);
    // The commit left the line high. Pulling it low is a falling edge, which must not take
    // anything over, so output 23 still shows lane 46.
    line_->clear().ignoreErrorCheck();
    EXPECT_EQ(chips_[0]->activeInput(23), 46);
    EXPECT_TRUE(router->commit().empty());
    // 63 marks a disconnected output; it lies outside the lane numbers 0 to 47.
    EXPECT_EQ(chips_[0]->registerAt(3, 23), 63);
    EXPECT_EQ(chips_[1]->activeInput(22), 63);
}

TEST_F(M21148ChipTest, TheStrobeRegisterTakesAConfigurationOverToo)
{
    sim::ControlSocket control(*chassis_);
    // Pages 3 and 5 get different inputs for output 5, 7 and 9, so the active input tells which
    // page was taken over. They are written before the board exists, and init() leaves them in
    // place.
    ASSERT_EQ(control.execute("reg spidev3.0 0305 07"), "ok");
    ASSERT_EQ(control.execute("reg spidev3.0 0505 09"), "ok");
    // With nullptr for the update line there is no edge to use, yet the commit must still make
    // page 3 active.
    board_ = std::make_unique<ZarnCrosspointM21148>(
        platform_->spiBus("/dev/spidev3.0"), platform_->spiBus("/dev/spidev3.1"),
        platform_->spiBus("/dev/spidev3.2"), nullptr, &timers_, &log_);
    ASSERT_TRUE(board_->init());
    EXPECT_TRUE(board_->getCrosspointHardwareInterface()->commit().empty());
    EXPECT_EQ(chips_[0]->activeInput(5), 7);
    unsigned char strobe[1] = {0xD5};
    EXPECT_EQ(board_->DebugProtocol__Write(0u, 0u, 0u, 0x04u, 1, strobe), 1u);
    EXPECT_EQ(chips_[0]->activeInput(5), 9);
}

TEST_F(M21148ChipTest, AFailedPageSelectIsSelectedAgainOnTheNextAccess)
{
    ASSERT_NO_FATAL_FAILURE(build());
    CrosspointHardwareInterface* router = board_->getCrosspointHardwareInterface();
    // The count of 1 makes only the next transfer fail, which is the page select of the first
    // write.
    chassis_->faults().set("/dev/spidev3.0", sim::FaultKind::error, 1);
    markLog();
    router->connect(1, 2);
    // The red plane's connection went nowhere: the output is refused.
    EXPECT_FALSE(router->commit().empty());
    const Lines chip0 = newLinesOf("spidev3.0");
    // After the failed select the write to register 0x17 is not sent at all. The next access must
    // not assume page 3 is selected: it selects it again and then puts 0x2F into register 0x16.
    EXPECT_EQ(chip0, (Lines{"spidev3.0 mode 1 ERROR", "spidev3.0 mode 1 W BF C0 | W C0",
                            "spidev3.0 mode 1 W 85 8B | W C0"}));
    EXPECT_EQ(chips_[0]->registerAt(3, 22), 47);
    EXPECT_EQ(chips_[0]->registerAt(14, 23) & 0x70, 0x20);  // nothing in the wrong page
    const Lines logged = messages();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "HW M21148: Cannot select page");
    EXPECT_EQ(logged[1], "HW XP: Cannot connect input #46 to output #23 on Xp chip #0 (red)");
}

// The chip has its bits once its frame is through: a switch whose glitch
// transfers fail is carried, and the glitch node's fault is told when it
// starts and when it ends, not once a frame.
TEST_F(M21148ChipTest, AFailingGlitchNodeIsLoggedOnceAndTheSwitchIsCarried)
{
    ASSERT_NO_FATAL_FAILURE(build());
    CrosspointHardwareInterface* router = board_->getCrosspointHardwareInterface();
    // Without a count the fault stays until it is set to none, so it covers both switches and the
    // tick between them.
    chassis_->faults().set("/dev/spidev3.2", sim::FaultKind::error);
    router->connect(1, 2);
    EXPECT_TRUE(router->commit().empty());
    board_->tick();
    router->connect(3, 2);
    EXPECT_TRUE(router->commit().empty());
    // The first switch had put 46 and 47 here, so 36 and 39 show that the second one was carried
    // as well.
    EXPECT_EQ(chips_[0]->activeInput(23), 36);
    EXPECT_EQ(chips_[1]->activeInput(22), 39);
    // Both chips share the glitch node, but the fault is remembered per chip: one message each,
    // however many transfers fail.
    EXPECT_EQ(messages(),
              (Lines{"HW M21148 chip #0 glitch transfer: fails after the chip's frames",
                     "HW M21148 chip #1 glitch transfer: fails after the chip's frames"}));
    chassis_->faults().set("/dev/spidev3.2", sim::FaultKind::none);
    // The first tick brings the transfers that work again; the second shows that recovery is not
    // reported twice.
    board_->tick();
    board_->tick();
    const Lines logged = messages();
    EXPECT_EQ(Lines(logged.begin() + 2, logged.end()),
              (Lines{"HW M21148 chip #0 glitch transfer: works again",
                     "HW M21148 chip #1 glitch transfer: works again"}));
}

TEST_F(M21148ChipTest, TemperaturesAreTheMeanOfFourSensorsOrNotANumber)
{
    ASSERT_NO_FATAL_FAILURE(build());
    chips_[0]->setTemperature(0x6789);
    EXPECT_FLOAT_EQ(board_->getAvarageCurrentXpTemperature(0), 57.5f);
    chips_[1]->setTemperature(0x5555);
    EXPECT_FLOAT_EQ(board_->getAvarageCurrentXpTemperature(1), 20.0f);
    // Taken as four hex digits, 0x0F0F and 0x6789 both average 7.5, yet they give 45 and 57.5. The
    // temperature therefore cannot be worked out from the mean of the raw digits.
    EXPECT_FLOAT_EQ(ZarnCrosspointM21148::averageTemperature(0x0F0F), 45.0f);
    markLog();
    // An index past the two chips gives 0 without any bus traffic, whereas a failed read gives
    // NaN, so callers can tell the two apart. NaN equals nothing, not even itself, hence isnan.
    EXPECT_FLOAT_EQ(board_->getAvarageCurrentXpTemperature(2), 0.0f);
    EXPECT_TRUE(newLines().empty());
    chassis_->faults().set("/dev/spidev3.0", sim::FaultKind::error);
    EXPECT_TRUE(std::isnan(board_->getAvarageCurrentXpTemperature(0)));
}

TEST_F(M21148ChipTest, ThePollSeesWhichInputsCarryASignal)
{
    ASSERT_NO_FATAL_FAILURE(build());
    // Input 1 on lanes 46 and 47, input 24 on lanes 10 and 11.
    const uint64_t all = (1ull << 48) - 1;
    // A set bit means loss of signal. Chip 0 has a signal on the lanes of both inputs, chip 1 only
    // on 46 and 47, so input 24 is half present.
    chips_[0]->setLos(all & ~((3ull << 46) | (3ull << 10)));
    chips_[1]->setLos(all & ~(3ull << 46));
    board_->tick();
    const unsigned char* status = board_->getM21148Crosspoint()->getInputSignalStatus();
    // The array counts from 0, so input 1 is status[0] and input 24 is status[23]. An input counts
    // as present only when both chips see it, which is why status[23] stays 0.
    EXPECT_EQ(status[0], 1);
    EXPECT_EQ(status[23], 0);
    EXPECT_EQ(status[1], 0);
}

TEST_F(M21148ChipTest, StandbyStopsThePollUntilTheChipsWakeUp)
{
    ASSERT_NO_FATAL_FAILURE(build());
    board_->enterStandby();
    for (const std::shared_ptr<sim::M21148Chip>& chip : chips_) {
        // Bit 0 of register 0x03 is set in standby; waking must restore the whole register to
        // 0x98.
        EXPECT_EQ(chip->registerAt(0, 0x03) & 0x01, 0x01);
    }
    board_->exitStandby();
    for (const std::shared_ptr<sim::M21148Chip>& chip : chips_) {
        EXPECT_EQ(chip->registerAt(0, 0x03), 0x98);
    }
    // The poll is unregistered for standby and registered again with the same period on waking.
    EXPECT_EQ(timers_.calls, (Lines{"register 100", "unregister", "register 100"}));
    chassis_->faults().set("/dev/spidev3.1", sim::FaultKind::error);
    board_->enterStandby();
    // Only chip 1 is faulty, so chip 0 must still enter standby without a message.
    EXPECT_EQ(messages(), (Lines{"HW QELXP chip #1: could not enter standby"}));
}

TEST_F(M21148ChipTest, TheDebugProtocolReachesChipsZeroAndOne)
{
    ASSERT_NO_FATAL_FAILURE(build());
    EXPECT_STREQ(board_->DebugProtocol__ChipName(0u, 0u), "M21148");
    EXPECT_STREQ(board_->DebugProtocol__ChipName(0u, 1u), "M21148");
    EXPECT_EQ(board_->DebugProtocol__ChipName(0u, 2u), nullptr);
    unsigned char code[1] = {};
    EXPECT_EQ(board_->DebugProtocol__Read(0u, 1u, 0u, 1u, 1, code), 1u);
    // Register 1 of page 0 holds the chip code; 0x0C is the value that start-up accepts without a
    // message.
    EXPECT_EQ(code[0], 0x0C);
    markLog();
    // A chip index of 2 and a length of 0 both return 0 bytes, and neither may reach the bus, as
    // the empty log shows.
    EXPECT_EQ(board_->DebugProtocol__Read(0u, 2u, 0u, 1u, 1, code), 0u);
    EXPECT_EQ(board_->DebugProtocol__Write(0u, 0u, 0u, 0x20u, 0, code), 0u);
    EXPECT_TRUE(newLines().empty());
}

}  // namespace
