/*
 * Runs the buzzer driver against the simulated beeper input device and compares the tone state
 * with the logged records. The fixture looks up the node once, and each test then opens its own
 * buzzer by calling init. Renaming the node or planting a fault has to happen at the right side of
 * that call, because the device is identified while it is being initialized.
 */
#include "sim/BeeperNode.h"

#include "FrameDevicesFixture.h"
#include "app/Buzzer.h"

#include <gtest/gtest.h>

namespace {

class BeeperNodeTest : public FrameDevicesFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lookup below needs its chassis.
        FrameDevicesFixture::SetUp();
        beeper_ = chassis_->findNode<sim::BeeperNode>("/dev/input/event0");
        ASSERT_NE(beeper_, nullptr);
    }

    std::shared_ptr<sim::BeeperNode> beeper_;
};

TEST_F(BeeperNodeTest, ReceivesTheToneAndASyncForEachSwitch)
{
    Buzzer buzzer;
    buzzer.init();
    ASSERT_TRUE(buzzer.isUsable());

    EXPECT_EQ(buzzer.beep(true), 0);
    EXPECT_TRUE(beeper_->isToneOn());
    EXPECT_EQ(buzzer.beep(false), 0);
    EXPECT_FALSE(beeper_->isToneOn());

    EXPECT_EQ(newLinesOf("input"),
              (Lines{"input /dev/input/event0 snd bell 1", "input /dev/input/event0 syn",
                     "input /dev/input/event0 snd bell 0", "input /dev/input/event0 syn"}));
    EXPECT_EQ(beeper_->syncs(), 2u);
}

TEST_F(BeeperNodeTest, AnotherDeviceAtThePathIsNotUsed)
{
    // Two of the names begin with "beeper", so matching a prefix alone would wrongly accept them.
    const char* names[] = {"keyboard", "beeperplus", "beepers-and-more"};
    for (const char* name : names) {
        beeper_->setName(name);
        Buzzer buzzer;
        buzzer.init();
        EXPECT_FALSE(buzzer.isUsable()) << name;
        // A buzzer without its device still reports success and writes nothing, so callers need
        // not check for it.
        EXPECT_EQ(buzzer.beep(true), 0) << name;
    }
    EXPECT_TRUE(newLinesOf("input").empty());
}

TEST_F(BeeperNodeTest, RecordsThatAreNotWholeAreRefused)
{
    Buzzer buzzer;
    buzzer.init();
    bxr::DeviceIo& io = chassis_->deviceIo();
    const int fd = io.open(bxr::SystemRoot::resolve("/dev/input/event0").c_str(), 0);
    ASSERT_GE(fd, 0);
    // Eight bytes are less than one Linux input_event, whose timestamp alone takes that much or
    // more.
    const char half[8] = {};
    EXPECT_EQ(io.write(fd, half, sizeof(half)), -1);
    EXPECT_EQ(errno, EINVAL);
    io.close(fd);
}

TEST_F(BeeperNodeTest, FailingDeviceMakesTheBeepFail)
{
    Buzzer buzzer;
    buzzer.init();
    chassis_->faults().set("/dev/input/event0", sim::FaultKind::error, 1);

    EXPECT_EQ(buzzer.beep(true), -1);
    EXPECT_FALSE(beeper_->isToneOn());
    // The one line shows that no sync record follows a refused tone.
    EXPECT_EQ(newLinesOf("input"), Lines{"input /dev/input/event0 ERROR"});
}

}  // namespace
