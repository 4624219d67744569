// A controller watches the power drawers of the matrix frame: both drawers
// announce themselves a few seconds after the start, one is pulled and
// seated again through the chassis, and one with a record from another
// structure version shows that its identity cannot be trusted, and the log
// says which drawer and why.
#include "DaemonSession.h"

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

constexpr const char* kDrawer1 = "/SYS/POWERCOMBINER/POWERDRAWER1";

class PowerDrawerTest : public DaemonSession
{
protected:
    bool waitForSeated(const std::string& drawer, bool seated)
    {
        const std::string text = seated ? "true" : "false";
        return waitFor("GET " + drawer + ".Seated", "pr " + drawer + ".Seated=" + text);
    }
};

TEST_F(PowerDrawerTest, DrawersAnnounceThemselvesAndAPulledOneIsNoLongerSeated)
{
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    EXPECT_EQ(client_->request("GET /SYS/POWERCOMBINER"),
              (Lines{"n- /SYS/POWERCOMBINER/FANCONTROL", "n- /SYS/POWERCOMBINER/POWERDRAWER1",
                     "n- /SYS/POWERCOMBINER/POWERDRAWER2"}));
    ASSERT_TRUE(waitForSeated(kDrawer1, true));
    ASSERT_TRUE(waitForSeated("/SYS/POWERCOMBINER/POWERDRAWER2", true));
    EXPECT_EQ(client_->request(std::string("GET ") + kDrawer1 + "/UID.*"),
              (Lines{"pr /SYS/POWERCOMBINER/POWERDRAWER1/UID.UidVersion=2.0",
                     "pr /SYS/POWERCOMBINER/POWERDRAWER1/UID.ProductName=ZARN-PDX-B",
                     "pr /SYS/POWERCOMBINER/POWERDRAWER1/UID.ManufacturerName=Brennix",
                     "pr /SYS/POWERCOMBINER/POWERDRAWER1/UID.PartNumber=73402208",
                     "pr /SYS/POWERCOMBINER/POWERDRAWER1/UID.SerialNumber=PDX1000001",
                     "pr /SYS/POWERCOMBINER/POWERDRAWER1/UID.HwVersion=V12_AAAA"}));
    EXPECT_EQ(client_->ask(std::string("GET ") + kDrawer1 + ".ProductName"),
              "pr /SYS/POWERCOMBINER/POWERDRAWER1.ProductName=ZARN-PDX-B");
    EXPECT_EQ(client_->ask(std::string("SET ") + kDrawer1 + ".Seated=false"),
              "pE /SYS/POWERCOMBINER/POWERDRAWER1.Seated %E007: Access denied");

    ASSERT_EQ(chassis().send("fault i2c-2:52 missing"), "ok");
    ASSERT_TRUE(waitForSeated(kDrawer1, false));
    EXPECT_EQ(client_->ask(std::string("GET ") + kDrawer1 + ".SerialNumber"),
              "pr /SYS/POWERCOMBINER/POWERDRAWER1.SerialNumber=");
    EXPECT_EQ(client_->ask("GET /SYS/POWERCOMBINER/POWERDRAWER2.Seated"),
              "pr /SYS/POWERCOMBINER/POWERDRAWER2.Seated=true");

    // Seated again with a record of structure version 2.1.
    ASSERT_EQ(chassis().send("reg i2c-2 52 3 21"), "ok");
    ASSERT_EQ(chassis().send("fault i2c-2:52 none"), "ok");
    ASSERT_TRUE(waitForSeated(kDrawer1, true));
    EXPECT_EQ(client_->ask(std::string("GET ") + kDrawer1 + "/UID.ProductName"),
              "pr /SYS/POWERCOMBINER/POWERDRAWER1/UID.ProductName=Invalid UID content!");
    // The log names the drawer and why, once while it is seated so.
    const std::string drawer = "HW;0x00000000;Power drawer 1 (EEPROM 0xA4 on /dev/i2c-2): ";
    EXPECT_TRUE(core_.awaitLoggedTimes("2;" + drawer +
                                           "identity record of structure version 2.1, not 2.0, "
                                           "shown as \"Invalid UID content!\"",
                                       1));

    // Pulled, mended and seated again: the identity is back.
    ASSERT_EQ(chassis().send("fault i2c-2:52 missing"), "ok");
    ASSERT_TRUE(waitForSeated(kDrawer1, false));
    EXPECT_TRUE(core_.awaitLoggedTimes("1;" + drawer + "pulled out", 1));
    ASSERT_EQ(chassis().send("reg i2c-2 52 3 20"), "ok");
    ASSERT_EQ(chassis().send("fault i2c-2:52 none"), "ok");
    ASSERT_TRUE(waitForSeated(kDrawer1, true));
    EXPECT_EQ(client_->ask(std::string("GET ") + kDrawer1 + ".ProductName"),
              "pr /SYS/POWERCOMBINER/POWERDRAWER1.ProductName=ZARN-PDX-B");

    // A serial byte that is no character ("PDX1000001" with 0xFF for the
    // X): shown as a reply shows text, and the daemon goes on.
    ASSERT_EQ(chassis().send("fault i2c-2:52 missing"), "ok");
    ASSERT_TRUE(waitForSeated(kDrawer1, false));
    ASSERT_EQ(chassis().send("reg i2c-2 52 1A FF"), "ok");
    ASSERT_EQ(chassis().send("fault i2c-2:52 none"), "ok");
    ASSERT_TRUE(waitForSeated(kDrawer1, true));
    EXPECT_EQ(client_->ask(std::string("GET ") + kDrawer1 + "/UID.SerialNumber"),
              "pr /SYS/POWERCOMBINER/POWERDRAWER1/UID.SerialNumber=PD1000001");
    EXPECT_EQ(client_->ask(std::string("GET ") + kDrawer1 + ".ProductName"),
              "pr /SYS/POWERCOMBINER/POWERDRAWER1.ProductName=ZARN-PDX-B");
}

}  // namespace
