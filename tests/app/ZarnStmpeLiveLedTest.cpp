/*
 * Checks an indicator that blinks its green LED in two places at once: through registers of an I2C
 * expander and through a sysfs file. The first getInstance() opens the bus, writes the set-up
 * registers and registers with the TimerService; each tick() then toggles the LED. The tests call
 * tick() themselves instead of waiting for the timer. A failure during set-up ends the expander's
 * part for good, while a failure in a later write is retried at the next tick, and the sysfs part
 * goes on in both cases.
 */
#include "app/ZarnStmpeLiveLed.h"

#include "LogCapture.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/Platform.h"
#include "support/FakeDeviceIo.h"
#include "support/RecordingI2cBus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The expander's bus and the sysfs LED file, as the live LED reaches them.
class LiveLedPlatform : public bxr::Platform
{
public:
    // Returns the bus even when busOpens is false, so the live LED has to go by openResult and not
    // by the pointer. The result is optional, hence the null check.
    I2cBus* i2cBus(const std::string& path, int* openResult) override
    {
        requested.push_back(path);
        if (openResult != nullptr) {
            *openResult = busOpens ? 0 : -1;
        }
        return &bus;
    }
    SpiBus* spiBus(const std::string&, int*) override { return nullptr; }
    SmiInterface* smiBus(const std::string&, int*) override { return nullptr; }
    bxr::DeviceIo& deviceIo() override { return io; }

    FakeDeviceIo io;
    RecordingI2cBus bus;
    bool busOpens = true;
    std::vector<std::string> requested;
};

class ZarnStmpeLiveLedTest : public ::testing::Test
{
protected:
    // The platform has to be selected before the first getInstance(), which opens the bus right
    // away.
    ZarnStmpeLiveLedTest()
    {
        platform_.io.addNode(bxr::SystemRoot::resolve(ZarnStmpeLiveLed::kSysfsLedPath));
        bxr::Platform::select(&platform_);
    }
    // The instance uses the platform, so it must go first, while the platform is still selected
    // and alive.
    ~ZarnStmpeLiveLedTest() override
    {
        ZarnStmpeLiveLed::destroyInstance();
        bxr::Platform::select(nullptr);
    }

    // "W11=80" per expander write since the last call.
    std::vector<std::string> takeExpander()
    {
        std::vector<std::string> result;
        for (const RecordingI2cBus::Transfer& t : platform_.bus.dataTransfers()) {
            EXPECT_FALSE(t.isRead);
            EXPECT_EQ(t.address, ZarnStmpeLiveLed::kDeviceAddress);
            // Compares addresses: each transfer has to refer to the one shared settings object,
            // not to a copy with equal values.
            EXPECT_EQ(t.settings, &ZarnStmpeLiveLed::settings);
            char text[16];
            // The text shows the first data byte only. at() throws if a write carried none, so
            // such a write fails the test.
            snprintf(text, sizeof(text), "W%02X=%02X", t.registerAddress, t.data.at(0));
            result.push_back(text);
        }
        platform_.bus.transfers.clear();
        return result;
    }

    std::vector<std::string> takeSysfs()
    {
        std::vector<std::string> result;
        for (const FakeDeviceIo::Write& w : platform_.io.writes()) {
            EXPECT_EQ(w.path, bxr::SystemRoot::resolve(ZarnStmpeLiveLed::kSysfsLedPath));
            result.emplace_back(w.bytes.begin(), w.bytes.end());
        }
        // Clears the record of writes but keeps the node, so later ticks can still write.
        platform_.io.clear();
        return result;
    }

    using Lines = std::vector<std::string>;

    LogCapture log_;
    LiveLedPlatform platform_;
};

TEST_F(ZarnStmpeLiveLedTest, SetUpLeavesBothLedsDarkThenTheGreenOneBlinks)
{
    ZarnStmpeLiveLed* led = ZarnStmpeLiveLed::getInstance();

    EXPECT_EQ(platform_.requested, Lines{"/dev/i2c-1"});
    // As the ticks below show, register 0x11 lights and 0x10 darkens, with 0x80 for the green LED.
    // The last two writes therefore switch off green and then red (0x10).
    EXPECT_EQ(takeExpander(), (Lines{"W04=0B", "W17=90", "W13=90", "W10=80", "W10=10"}));
    // A completed set-up also darkens the sysfs LED, so both places start in the same phase.
    EXPECT_EQ(takeSysfs(), Lines{"0"});
    EXPECT_EQ(led->getI2cStatus(), 0);
    EXPECT_FALSE(led->isGreenLit());
    EXPECT_FALSE(led->isRedLit());

    led->tick();
    EXPECT_TRUE(led->isGreenLit());
    led->tick();
    EXPECT_FALSE(led->isGreenLit());
    led->tick();

    EXPECT_EQ(takeExpander(), (Lines{"W11=80", "W10=80", "W11=80"}));
    EXPECT_EQ(takeSysfs(), (Lines{"1", "0", "1"}));
    EXPECT_EQ(log_.count("LiveLED"), 0);
}

TEST_F(ZarnStmpeLiveLedTest,
       TheFirstCallStartsTheBlinkingOnTheTimerServiceAndLaterCallsChangeNothing)
{
    ZarnStmpeLiveLed* led = ZarnStmpeLiveLed::getInstance();
    takeExpander();

    EXPECT_EQ(ZarnStmpeLiveLed::getInstance(), led);
    EXPECT_TRUE(takeExpander().empty());
    // Already registered: a second registration is refused.
    EXPECT_EQ(TimerService::getInstance()->registerTimer(led, ZarnStmpeLiveLed::kBlinkPeriodMs),
              -1);
}

TEST_F(ZarnStmpeLiveLedTest, WithoutTheBusOnlyTheSysfsLedBlinks)
{
    // Has to be set before the first getInstance(), since the bus is opened there and not again.
    platform_.busOpens = false;

    ZarnStmpeLiveLed* led = ZarnStmpeLiveLed::getInstance();
    led->tick();
    led->tick();
    // Asking for the instance again does not retry the set-up, as the single log entries below
    // confirm.
    ZarnStmpeLiveLed::getInstance()->tick();

    EXPECT_EQ(led->getI2cStatus(), -1);
    EXPECT_TRUE(takeExpander().empty());
    // No leading "0" as after a full set-up: the failure ended it before the sysfs file was
    // written. The first entry is from the first tick.
    EXPECT_EQ(takeSysfs(), (Lines{"1", "0", "1"}));
    EXPECT_TRUE(led->isGreenLit());
    EXPECT_EQ(log_.count("Opening i2c bus failed"), 1);
    EXPECT_EQ(log_.count("I2C initialization failed. Giving up STMPE live LED control."), 1);
}

TEST_F(ZarnStmpeLiveLedTest, ExpanderThatDoesNotAnswerIsGivenUpAfterItsFirstWrite)
{
    platform_.bus.answer = [](const RecordingI2cBus::Transfer&) { return I2cBus::notAcknowledged; };

    ZarnStmpeLiveLed* led = ZarnStmpeLiveLed::getInstance();
    // Of the five set-up writes the first one goes out; its failure stops the rest.
    EXPECT_EQ(takeExpander(), Lines{"W04=0B"});
    led->tick();
    led->tick();

    EXPECT_TRUE(takeExpander().empty());
    EXPECT_EQ(takeSysfs(), (Lines{"1", "0"}));
    EXPECT_EQ(log_.count("I2C transaction failed for initRegister(), regAddr 0x4 with ErrorCode 1"),
              1);
    EXPECT_EQ(log_.count("Giving up STMPE live LED control."), 1);
}

// The ticks write every 2 s: refusals are told when they start and when
// they end, not once a tick.
TEST_F(ZarnStmpeLiveLedTest, LaterFailedWritesAreLoggedWhenTheyStartAndEndAndKeepTheState)
{
    ZarnStmpeLiveLed* led = ZarnStmpeLiveLed::getInstance();
    takeExpander();
    platform_.bus.answer = [](const RecordingI2cBus::Transfer&) { return I2cBus::timedOut; };

    led->tick();
    led->tick();
    led->tick();

    EXPECT_FALSE(led->isGreenLit());
    // Unlike a failed set-up, refusals at this stage leave the status at 0, and that keeps the
    // retries going.
    EXPECT_EQ(led->getI2cStatus(), 0);
    // The state changes only after an accepted write. The LED still counts as dark after each
    // refusal, so every tick tries to light it again and none writes W10=80.
    EXPECT_EQ(takeExpander(), (Lines{"W11=80", "W11=80", "W11=80"}));
    EXPECT_EQ(log_.count("I2C transaction failed for ledOn() with ErrorCode 2"), 1);

    platform_.bus.answer = nullptr;
    led->tick();
    led->tick();
    EXPECT_FALSE(led->isGreenLit());
    // The first accepted write lights the LED and the next darkens it, so blinking resumes from
    // the state kept before the refusals.
    EXPECT_EQ(takeExpander(), (Lines{"W11=80", "W10=80"}));
    EXPECT_EQ(log_.count("The expander takes the live LED's writes again"), 1);
    // Still the one entry from the start of the refusals; their end has a message of its own.
    EXPECT_EQ(log_.count("I2C transaction failed"), 1);
}

TEST_F(ZarnStmpeLiveLedTest, MissingSysfsFileDoesNotStopTheBlinkingAndIsLoggedOnce)
{
    platform_.io.clear();
    // Takes the place of the platform's fake while it lives, and must exist before getInstance()
    // so that the set-up misses the file as well.
    FakeDeviceIo bare;  // no sysfs file
    ZarnStmpeLiveLed* led = ZarnStmpeLiveLed::getInstance();
    led->tick();
    led->tick();

    // Two accepted expander writes, on and off, have brought the LED back to dark: the missing
    // file does not hold up the state.
    EXPECT_FALSE(led->isGreenLit());
    EXPECT_TRUE(bare.writes().empty());
    EXPECT_EQ(log_.count(std::string(ZarnStmpeLiveLed::kSysfsLedPath) +
                         ": cannot be written: No such file or directory"),
              1);
    // The file appears while the LED is running. The next tick finds it without a new set-up, so
    // the single write below comes from that tick.
    bare.addNode(bxr::SystemRoot::resolve(ZarnStmpeLiveLed::kSysfsLedPath));
    led->tick();
    EXPECT_EQ(bare.writes().size(), 1u);
    EXPECT_EQ(log_.count(std::string(ZarnStmpeLiveLed::kSysfsLedPath) + ": written again"), 1);
}

}  // namespace
