#include "app/ZarnGpio.h"

#include "LogCapture.h"
#include "runtime/SystemRoot.h"
#include "support/FakeDeviceIo.h"
#include "support/RecordingI2cBus.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Writes = std::vector<std::pair<uint32_t, unsigned long>>;

class ZarnGpioTest : public ::testing::Test
{
protected:
    // The node has to be there before a test constructs its ZarnGpio, because the constructor
    // already drives the lines. The path goes through SystemRoot, as the comparison in take()
    // does.
    ZarnGpioTest() { io_.addNode(bxr::SystemRoot::resolve("/dev/zarngpio")); }

    // The (request, level) pairs handed to the device since the last call.
    Writes take()
    {
        Writes result;
        for (const FakeDeviceIo::Ioctl& call : io_.ioctls()) {
            // The level travels as the ioctl argument itself, not as the address of a variable.
            EXPECT_FALSE(call.byPointer);
            EXPECT_EQ(call.path, bxr::SystemRoot::resolve("/dev/zarngpio"));
            result.emplace_back(call.request, call.value);
        }
        // Drops the recorded calls but not the node, so the next take() starts empty while the
        // device goes on answering.
        io_.clear();
        return result;
    }

    FakeDeviceIo io_;
};

TEST_F(ZarnGpioTest, ConstructionDrivesEveryLineToItsStartLevelInOrder)
{
    ZarnGpio gpio;

    EXPECT_EQ(take(), (Writes{{666, 1}, {667, 0}, {668, 0}, {669, 0}, {670, 0}, {671, 0}}));
    uint32_t state = 0;
    EXPECT_FALSE(gpio.getStateBus(&state).hasError());
    EXPECT_EQ(state, 0x01u);
}

TEST_F(ZarnGpioTest, SettersDriveTheirLineAndTheStateWordFollows)
{
    ZarnGpio gpio;
    take();

    gpio.setIoPwrEn(true);
    gpio.setZrcpReset(true);
    gpio.setHsmbReset(false);
    gpio.setIoBootEth(true);

    EXPECT_EQ(take(), (Writes{{669, 1}, {671, 1}, {666, 0}, {668, 1}}));
    uint32_t state = 0;
    EXPECT_FALSE(gpio.getOutputStateBus(&state).hasError());
    // From 0x01 at the start: IoPwrEn adds 0x08, ZrcpReset 0x20 and IoBootEth 0x04, and HsmbReset
    // takes 0x01 away, which leaves 0x2C.
    EXPECT_EQ(state, 0x2Cu);
    bool level = false;
    EXPECT_FALSE(gpio.getStatePin(ZarnGpio::IoPwrEn, &level).hasError());
    EXPECT_TRUE(level);
    EXPECT_FALSE(gpio.getOutputStatePin(ZarnGpio::HsmbReset, &level).hasError());
    EXPECT_FALSE(level);
}

TEST_F(ZarnGpioTest, SetStateBusCoversLines0To4AndLeavesTheZrcpResetAlone)
{
    ZarnGpio gpio;
    gpio.setZrcpReset(true);
    take();

    EXPECT_FALSE(gpio.setStateBus(0x18).hasError());

    EXPECT_EQ(take(), (Writes{{666, 0}, {667, 0}, {668, 0}, {669, 1}, {670, 1}}));
    uint32_t state = 0;
    EXPECT_FALSE(gpio.getStateBus(&state).hasError());
    EXPECT_EQ(state, 0x38u);
}

TEST_F(ZarnGpioTest, SetStateMaskDrivesOnlyTheMaskedLines)
{
    ZarnGpio gpio;
    take();

    EXPECT_FALSE(gpio.setStateMask(0x2A, 0xFF).hasError());
    EXPECT_FALSE(gpio.configureOutputMask(0x02, 0x00).hasError());

    EXPECT_EQ(take(), (Writes{{667, 1}, {669, 1}, {667, 0}}));
}

TEST_F(ZarnGpioTest, ConfigureOutputPinDrivesTheLine)
{
    ZarnGpio gpio;
    gpio.setXpSet(true);
    take();

    EXPECT_FALSE(gpio.configureOutputPin(4, false).hasError());

    EXPECT_EQ(take(), (Writes{{670, 0}}));
}

TEST_F(ZarnGpioTest, LinesBeyondTheBusAndInputsAreRefused)
{
    ZarnGpio gpio;
    take();

    bool level = false;
    Gpio::Direction_t direction = Gpio::input;
    EXPECT_EQ(gpio.setStatePin(5, true).getValue(), 2u);
    EXPECT_EQ(gpio.getStatePin(5, &level).getValue(), 2u);
    EXPECT_EQ(gpio.getDirectionPin(5, &direction).getValue(), 2u);
    EXPECT_EQ(gpio.configureInputPin(0).getValue(), 1u);
    EXPECT_EQ(gpio.configureInputMask(0x1F).getValue(), 1u);
    // No result is checked here; that the line was refused shows in the empty take() below.
    gpio.setPin(ZarnGpio::ZrcpReset, true);
    EXPECT_TRUE(take().empty());

    EXPECT_FALSE(gpio.getDirectionPin(4, &direction).hasError());
    EXPECT_EQ(direction, Gpio::output);
}

TEST_F(ZarnGpioTest, PinHandlesReachTheirLine)
{
    ZarnGpio gpio;
    take();

    EXPECT_FALSE(gpio.getGpio(ZarnGpio::IoBootRs)->set().hasError());
    bool level = false;
    EXPECT_FALSE(gpio.getGpio(ZarnGpio::IoBootRs)->getState(&level).hasError());
    EXPECT_TRUE(level);
    EXPECT_EQ(gpio.getGpio(ZarnGpio::IoBootRs), gpio.getGpio(ZarnGpio::IoBootRs));

    std::shared_ptr<Gpio> zrcp = gpio.getGpio(ZarnGpio::ZrcpReset);
    ASSERT_NE(zrcp, nullptr);
    EXPECT_TRUE(zrcp->set().hasError());
    EXPECT_TRUE(zrcp->getState(&level).hasError());
    EXPECT_EQ(take(), (Writes{{667, 1}}));
}

TEST_F(ZarnGpioTest, MissingDeviceIsLoggedOnceAndTheStateWordStillFollows)
{
    LogCapture log;
    // While it lives, this second fake takes the place of the fixture's, so ZarnGpio finds no
    // device. It must be declared before the ZarnGpio.
    FakeDeviceIo empty;  // no node at all

    ZarnGpio gpio;
    gpio.setIoPwrEn(true);
    gpio.setIoBootRs(true);

    EXPECT_EQ(log.count("/dev/zarngpio"), 1);
    uint32_t state = 0;
    EXPECT_FALSE(gpio.getStateBus(&state).hasError());
    // 0x01 from the start, 0x08 for IoPwrEn and 0x02 for IoBootRs, though no level reached a
    // device.
    EXPECT_EQ(state, 0x0Bu);
}

TEST_F(ZarnGpioTest, ALineTheDeviceRefusesFailsItsBusOperationAndTheStateWordStillFollows)
{
    ZarnGpio gpio;
    take();
    io_.onIoctl([](const FakeDeviceIo::Ioctl& call, void*) {
        if (call.request == 670) {  // XpSet
            errno = EIO;
            return -1;
        }
        return 0;
    });

    EXPECT_EQ(gpio.setStatePin(ZarnGpio::XpSet, true).getValue(), 3u);
    EXPECT_EQ(gpio.setStateMask(0x18, 0x18).getValue(), 3u);
    EXPECT_FALSE(gpio.setStatePin(ZarnGpio::IoPwrEn, false).hasError());
    EXPECT_TRUE(gpio.getGpio(ZarnGpio::XpSet)->clear().hasError());
    // Refused calls are in the record too, because the fake notes a call whatever the handler
    // returns.
    EXPECT_EQ(take(), (Writes{{670, 1}, {669, 1}, {670, 1}, {669, 0}, {670, 0}}));
    uint32_t state = 0;
    EXPECT_FALSE(gpio.getStateBus(&state).hasError());
    EXPECT_EQ(state, 0x01u);
}

// A setter has no result: what the device refuses is logged, by line.
TEST_F(ZarnGpioTest, ALevelASetterCannotDriveIsLogged)
{
    ZarnGpio gpio;
    LogCapture log;
    io_.onIoctl([](const FakeDeviceIo::Ioctl& call, void*) {
        if (call.request == 671) {  // ZrcpReset
            errno = EIO;
            return -1;
        }
        return 0;
    });

    gpio.setZrcpReset(true);
    gpio.setHsmbReset(false);

    EXPECT_EQ(log.count("/dev/zarngpio refused level 1 on line 5"), 1);
    EXPECT_EQ(log.count("refused"), 1);
}

TEST_F(ZarnGpioTest, ExpanderIsStartedAtItsFrameAddressAndHandedOut)
{
    ZarnGpio gpio;
    RecordingI2cBus bus;
    // There is no expander to hand out until initMax7314() has succeeded, so callers must expect
    // null.
    EXPECT_EQ(gpio.getMax7314(), nullptr);

    EXPECT_EQ(gpio.initMax7314(&bus), 0);

    ASSERT_NE(gpio.getMax7314(), nullptr);
    EXPECT_EQ(bus.dataTransfers().size(), 10u);
    for (const RecordingI2cBus::Transfer& t : bus.transfers) {
        EXPECT_EQ(t.address, 0x40);
    }
    bus.transfers.clear();
    EXPECT_FALSE(gpio.getMax7314()->setStatePin(12, true).hasError());
    // Register 0x03 holds the upper eight pins: pin 12 is bit 12 - 8 = 4, hence 0x10.
    EXPECT_EQ(bus.registers[0x03], 0x10);
}

TEST_F(ZarnGpioTest, ExpanderThatDoesNotAnswerIsNotHandedOut)
{
    ZarnGpio gpio;
    RecordingI2cBus bus;
    bus.answer = [](const RecordingI2cBus::Transfer&) { return I2cBus::notAcknowledged; };

    EXPECT_EQ(gpio.initMax7314(&bus), -1);

    EXPECT_EQ(gpio.getMax7314(), nullptr);
    // The first unanswered transfer ends the start; the remaining registers are not tried.
    EXPECT_EQ(bus.transfers.size(), 1u);
}

}  // namespace
