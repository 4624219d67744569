/*
 * Checks how DeviceFile calls are routed once a SimPlatform is selected: a path resolved into the
 * sandbox reaches the node registered for it, and other paths go elsewhere. WordNode gives the
 * ioctl calls something to store and return, so a test can tell whether a request got as far as
 * the node.
 */
#include "sim/SimDeviceIo.h"

#include "ChassisFixture.h"
#include "runtime/hw/DeviceFile.h"
#include "sim/SimPlatform.h"

#include <gmock/gmock.h>

#include <cerrno>

namespace {

using ::testing::ElementsAre;

// A frame-GPIO-like node: a write request stores a word, a read returns it.
class WordNode : public sim::DeviceNode
{
public:
    int ioctlValue(unsigned long, unsigned long value) override
    {
        word = static_cast<unsigned>(value);
        return 0;
    }
    int ioctlPointer(unsigned long, void* argument) override
    {
        *static_cast<unsigned*>(argument) = word;
        return 0;
    }
    unsigned word = 0;
};

class SimDeviceIoTest : public ChassisFixture
{
protected:
    void SetUp() override
    {
        ChassisFixture::SetUp();
        chassis_->deviceIo().addNode("/dev/zarngpio", node_);
        // platform_ is still null here, so each test starts with no platform selected and builds
        // its own.
        bxr::Platform::select(platform_.get());
    }
    void TearDown() override
    {
        // The selection is a plain pointer to platform_, so it is withdrawn while that object
        // still exists.
        bxr::Platform::select(nullptr);
        ChassisFixture::TearDown();
    }

    std::shared_ptr<WordNode> node_ = std::make_shared<WordNode>();
    std::unique_ptr<sim::SimPlatform> platform_ = nullptr;
};

TEST_F(SimDeviceIoTest, NodesAnswerUnderTheirSystemPathAndEveryIoctlIsLogged)
{
    platform_ = std::make_unique<sim::SimPlatform>(*chassis_);
    bxr::Platform::select(platform_.get());
    DeviceFile device;
    ASSERT_EQ(device.open(bxr::SystemRoot::resolve("/dev/zarngpio").c_str()), 0);
    markLog();
    EXPECT_EQ(device.ioctlWrite(0x40047A01, 7), 0);
    unsigned value = 0;
    EXPECT_EQ(device.ioctlRead(static_cast<int>(0x80047A02u), &value), 0);
    EXPECT_EQ(value, 7u);
    // A value argument is logged as a number, a pointer argument as the bytes behind it after the
    // call: 7 in a four-byte word, lowest byte first, gives 07 00 00 00.
    EXPECT_THAT(newLines(), ElementsAre("ioctl /dev/zarngpio 40047A01 = 7",
                                        "ioctl /dev/zarngpio 80047A02 07 00 00 00"));

    chassis_->faults().set("/dev/zarngpio", sim::FaultKind::timeout, 1);
    errno = 0;
    EXPECT_EQ(device.ioctlWrite(0x40047A01, 1), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    // The word is still 7 and not 1, so the faulted request was refused before it reached the
    // node.
    EXPECT_EQ(node_->word, 7u);

    chassis_->faults().set("/dev/zarngpio", sim::FaultKind::missing);
    DeviceFile absent;
    errno = 0;
    EXPECT_EQ(absent.open(bxr::SystemRoot::resolve("/dev/zarngpio").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(SimDeviceIoTest, OtherPathsGoToTheGuardedKernel)
{
    platform_ = std::make_unique<sim::SimPlatform>(*chassis_);
    bxr::Platform::select(platform_.get());
    DeviceFile nothing;
    EXPECT_EQ(nothing.open(bxr::SystemRoot::resolve("/dev/watchdog").c_str()), -1);
    // The host's node by its own name is not the sandbox's.
    DeviceFile host;
    EXPECT_EQ(host.open("/dev/zarngpio"), -1);
    DeviceFile inert;
    EXPECT_EQ(inert.open("/dev/null"), 0);
}

}  // namespace
