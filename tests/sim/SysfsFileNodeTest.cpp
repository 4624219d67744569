/*
 * Checks the simulated sysfs files from the writer's side: a SysfsAttribute writes to a system
 * path, and the test compares the return code, the file under root_ and the transaction log.
 * Faults set on the chassis by path make a write fail. One test adds a file to the chassis and
 * writes it the same way.
 */
#include "sim/SysfsFileNode.h"

#include "FrameDevicesFixture.h"
#include "app/SysfsAttribute.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

class SysfsFileNodeTest : public FrameDevicesFixture
{
protected:
    std::string file(const std::string& systemPath) const
    {
        std::ifstream in(root_ + systemPath);
        std::stringstream text;
        // The whole content is copied, line ends included, so "0\n" and "0" compare as different.
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(SysfsFileNodeTest, EachWriteReplacesTheFileAndIsLogged)
{
    SysfsAttribute backlight("/sys/class/backlight/backlight/brightness");

    EXPECT_EQ(backlight.write("100"), 0);
    EXPECT_EQ(backlight.write("20"), 0);

    EXPECT_EQ(file("/sys/class/backlight/backlight/brightness"), "20");
    EXPECT_EQ(newLines(), (Lines{"sysfs /sys/class/backlight/backlight/brightness 100",
                                 "sysfs /sys/class/backlight/backlight/brightness 20"}));
    EXPECT_EQ(chassis_->findNode<sim::SysfsFileNode>("/sys/class/backlight/backlight/brightness")
                  ->value(),
              "20");
}

TEST_F(SysfsFileNodeTest, FailuresAreReportedToTheWriter)
{
    SysfsAttribute led("/sys/class/leds/live-v12/brightness");

    // Both faults make the write return -1, but only the error logs a line; the file keeps its
    // first content.
    chassis_->faults().set("/sys/class/leds/live-v12/brightness", sim::FaultKind::error, 1);
    EXPECT_EQ(led.write("1"), -1);
    chassis_->faults().set("/sys/class/leds/live-v12/brightness", sim::FaultKind::missing);
    EXPECT_EQ(led.write("1"), -1);

    EXPECT_EQ(file("/sys/class/leds/live-v12/brightness"), "0\n");
    EXPECT_EQ(newLines(), Lines{"sysfs /sys/class/leds/live-v12/brightness ERROR"});
}

TEST_F(SysfsFileNodeTest, AddedFilesAppearInTheSandbox)
{
    chassis_->addSysfsFile("/sys/class/leds/extra/brightness");
    SysfsAttribute extra("/sys/class/leds/extra/brightness");

    EXPECT_EQ(extra.write("1"), 0);
    EXPECT_EQ(file("/sys/class/leds/extra/brightness"), "1");
}

}  // namespace
