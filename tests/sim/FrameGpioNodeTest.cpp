/*
 * Checks the simulated /dev/zarngpio through the ZarnGpio driver, whose writes must show in the
 * chassis log and in the node's levels, and through direct ioctl calls.
 */
#include "sim/FrameGpioNode.h"

#include "FrameDevicesFixture.h"
#include "app/ZarnGpio.h"
#include "runtime/SystemRoot.h"

#include <fcntl.h>

#include <gtest/gtest.h>

namespace {

using FrameGpioNodeTest = FrameDevicesFixture;

TEST_F(FrameGpioNodeTest, LogsEveryLineWriteWithItsRequestAndLevel)
{
    // Construction alone writes all six lines, the first to 1 and the others to 0. setIoPwrEn then
    // writes 0x29D again, hence its two writes below.
    ZarnGpio gpio;
    gpio.setIoPwrEn(true);

    EXPECT_EQ(newLines(),
              (Lines{"ioctl /dev/zarngpio 0000029A = 1", "ioctl /dev/zarngpio 0000029B = 0",
                     "ioctl /dev/zarngpio 0000029C = 0", "ioctl /dev/zarngpio 0000029D = 0",
                     "ioctl /dev/zarngpio 0000029E = 0", "ioctl /dev/zarngpio 0000029F = 0",
                     "ioctl /dev/zarngpio 0000029D = 1"}));
    auto node = chassis_->findNode<sim::FrameGpioNode>("/dev/zarngpio");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->level(ZarnGpio::HsmbReset));
    EXPECT_TRUE(node->level(ZarnGpio::IoPwrEn));
    EXPECT_FALSE(node->level(ZarnGpio::ZrcpReset));
    EXPECT_EQ(node->writes(ZarnGpio::IoPwrEn), 2u);
}

TEST_F(FrameGpioNodeTest, OtherRequestsAreRefused)
{
    bxr::DeviceIo& io = chassis_->deviceIo();
    const int fd = io.open(bxr::SystemRoot::resolve("/dev/zarngpio").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    errno = 0;
    // The node takes requests 0x29A to 0x29F, 666 to 671, so 672 and 665 are the nearest values
    // outside.
    EXPECT_EQ(io.ioctlValue(fd, 672, 1), -1);
    EXPECT_EQ(errno, ENOTTY);
    EXPECT_EQ(io.ioctlValue(fd, 665, 1), -1);
    io.close(fd);
}

TEST_F(FrameGpioNodeTest, FaultsReachTheDriverUnseenButTheStateWordFollows)
{
    chassis_->faults().set("/dev/zarngpio", sim::FaultKind::error, 1);
    ZarnGpio gpio;

    EXPECT_EQ(newLines().front(), "ioctl /dev/zarngpio ERROR");
    auto node = chassis_->findNode<sim::FrameGpioNode>("/dev/zarngpio");
    EXPECT_FALSE(node->level(ZarnGpio::HsmbReset));
    uint32_t state = 0;
    EXPECT_FALSE(gpio.getStateBus(&state).hasError());
    // The driver's word has bit 0 set although the model's line stayed low: it records what was
    // requested, not what arrived.
    EXPECT_EQ(state, 1u);

    chassis_->faults().set("/dev/zarngpio", sim::FaultKind::missing);
    markLog();
    ZarnGpio absent;
    EXPECT_TRUE(newLinesOf("ioctl").empty());
}

}  // namespace
