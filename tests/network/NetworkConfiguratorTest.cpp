/*
 * Runs NetworkConfigurator against a system root of the test's own, in which a shell script stands
 * in for systemctl. The fixture writes a settings file, init() loads it into the NETWORK node
 * under parent_, and the tests then compare three places: the file's text, the node's properties
 * and the script's log of calls. The configurator is a singleton, so init() has to come before
 * getInstance() is used, and the fixture destroys the instance after each test. The death test
 * does without the fixture and calls init() twice in a child process.
 */
#include "network/NetworkConfigurator.h"

#include "app/FreshSystemRoot.h"
#include "objecttree/Bx3Node.h"
#include "runtime/SystemRoot.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Settings = NetworkNode::NetworkSettings;

// A file that can't be opened gives an empty string, so a missing log reads the same as a log
// without calls.
std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A root with the settings file and a systemctl that records its arguments
// and exits with the status of "systemctl.status".
class NetworkConfiguratorTest : public ::testing::Test
{
protected:
    NetworkConfiguratorTest()
    {
        const std::string program = root_.prepare("/bin/systemctl");
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before anything runs it. Without a status file the script exits with 0, so a
        // restart succeeds unless a test writes another number.
        std::ofstream(program) << "#!/bin/sh\necho \"$@\" >> '" << root_.path()
                               << "/systemctl.log'\nexit $(cat '" << root_.path()
                               << "/systemctl.status' 2>/dev/null || echo 0)\n";
        chmod(program.c_str(), 0755);
        root_.prepare("/mnt/config/x");
        writeSettings("DHCP=ON\nIPADDR=10.0.0.5\nNETMASK=255.0.0.0\nGATEWAY=10.0.0.1\n");
    }
    // The instance outlives a test unless it is destroyed here, and the next init() in this
    // process would then stop it as a double initialization. The body runs before root_ and
    // parent_ are destroyed.
    ~NetworkConfiguratorTest() override { NetworkConfigurator::destroyInstance(); }

    void writeSettings(const std::string& text) { std::ofstream(settingsPath()) << text; }
    std::string settingsPath() const { return root_.prepare(NetworkConfigurator::kSettingsFile); }
    std::string systemctlCalls() const { return readText(root_.path() + "/systemctl.log"); }
    bool init() { return NetworkConfigurator::init(parent_, "usr0", nullptr); }
    // Works only after init(). The value is filled in while the expectation is evaluated, so a
    // failed read is reported as well as returned as whatever text was left.
    std::string get(const char* name)
    {
        std::string value;
        EXPECT_EQ(NetworkConfigurator::getInstance()
                      ->getNetworkNode()
                      ->getPropertyPointer(name)
                      ->getValueText(value),
                  BX3_OK);
        return value;
    }

    FreshSystemRoot root_;
    std::shared_ptr<Bx3Node> parent_ = std::make_shared<Bx3Node>("MANAGEMENT");
};

TEST_F(NetworkConfiguratorTest, ReadsTheFileAsFarAsItGoes)
{
    struct Case
    {
        const char* text;
        bool dhcp;
        const char* address;
        const char* netmask;
        const char* gateway;
    };
    const Case cases[] = {
        {"DHCP=ON\nIPADDR=10.0.0.5\nNETMASK=255.0.0.0\nGATEWAY=10.0.0.1\n", true, "10.0.0.5",
         "255.0.0.0", "10.0.0.1"},
        {"DHCP=DHCP_ON\nIPADDR=192.168\nNETMASK=255.255.255.0\nGATEWAY=0.0.0.0\n", true,
         "192.168.0.0", "255.255.255.0", "0.0.0.0"},
        {"DHCP=off\nIPADDR=300.1.1.1\n", false, "44.1.1.1", "0.0.0.0", "0.0.0.0"},
        {"", false, "0.0.0.0", "0.0.0.0", "0.0.0.0"},
        {"garbage", false, "0.0.0.0", "0.0.0.0", "0.0.0.0"},
        // A value over 15 characters ends the reading there.
        {"DHCP=OFF\nIPADDR=1.2.3.4.5.6.7.8.9\nNETMASK=255.0.0.0\n", false, "1.2.3.4", "0.0.0.0",
         "0.0.0.0"},
    };
    for (const Case& c : cases) {
        const Settings settings = NetworkConfigurator::parseSettings(c.text);
        EXPECT_EQ(settings.dhcp, c.dhcp) << c.text;
        EXPECT_EQ(settings.address.getAsString(), c.address) << c.text;
        EXPECT_EQ(settings.netmask.getAsString(), c.netmask) << c.text;
        EXPECT_EQ(settings.gateway.getAsString(), c.gateway) << c.text;
    }
    EXPECT_EQ(NetworkConfigurator::getIpAddrFromText(nullptr).getAsString(), "0.0.0.0");
    EXPECT_FALSE(NetworkConfigurator::getDhcpFromText(nullptr));
}

TEST_F(NetworkConfiguratorTest, InitShowsTheFileInTheNetworkNode)
{
    ASSERT_TRUE(init());
    // Compares pointers: the child found by name must be the configurator's own node, not an equal
    // one.
    EXPECT_EQ(parent_->getChildNode("NETWORK"),
              NetworkConfigurator::getInstance()->getNetworkNode());
    EXPECT_EQ(get("DhcpEnabled"), "true");
    EXPECT_EQ(get("StaticIpAddress"), "10.0.0.5");
    EXPECT_EQ(get("StaticNetworkMask"), "255.0.0.0");
    EXPECT_EQ(get("StaticGatewayAddress"), "10.0.0.1");
}

TEST_F(NetworkConfiguratorTest, WithoutTheFileInitFailsAndSaysWhy)
{
    // The constructor has already written the file, so it has to go before init().
    std::remove(settingsPath().c_str());
    EXPECT_FALSE(init());
    // The instance exists even though init() failed, which is how the reason can be asked for. The
    // message names the path without the test root in front.
    EXPECT_EQ(NetworkConfigurator::getInstance()->getReadFailure(),
              "/etc/network.conf: No such file or directory");
    Settings settings;
    EXPECT_EQ(NetworkConfigurator::getInstance()->getNetwork(&settings), BX3_INTERNAL_ERROR);
}

TEST_F(NetworkConfiguratorTest, SetNetworkReplacesTheFileRestartsTheServiceAndReloadsTheNode)
{
    ASSERT_TRUE(init());
    // dhcp is left at its default, which the file below shows as DHCP=OFF.
    Settings settings;
    settings.address = IpV4Address("192.168.0.50");
    settings.netmask = IpV4Address("255.255.255.0");
    settings.gateway = IpV4Address("192.168.0.1");
    EXPECT_EQ(NetworkConfigurator::getInstance()->setNetwork(&settings), 0);
    EXPECT_EQ(readText(settingsPath()),
              "DHCP=OFF\nIPADDR=192.168.0.50\nNETMASK=255.255.255.0\nGATEWAY=192.168.0.1\n");
    EXPECT_EQ(systemctlCalls(), "restart network\n");
    EXPECT_EQ(get("DhcpEnabled"), "false");
    EXPECT_EQ(get("StaticIpAddress"), "192.168.0.50");
    Settings read;
    EXPECT_EQ(NetworkConfigurator::getInstance()->getNetwork(&read), 0);
    EXPECT_EQ(read, settings);

    // DHCP on still keeps the static addresses in the file.
    settings.dhcp = true;
    EXPECT_EQ(NetworkConfigurator::getInstance()->setNetwork(&settings), 0);
    EXPECT_EQ(readText(settingsPath()),
              "DHCP=ON\nIPADDR=192.168.0.50\nNETMASK=255.255.255.0\nGATEWAY=192.168.0.1\n");
}

// The network service may have taken the interface's address when it
// failed: the settings in force go back and it is restarted with them.
TEST_F(NetworkConfiguratorTest, AFailedRestartGoesBackToTheSettingsInForce)
{
    ASSERT_TRUE(init());
    const std::string inForce = readText(settingsPath());
    // The status stays at 1 for the whole test, so the second restart, the one with the old
    // settings, fails too. The old file must be back all the same.
    std::ofstream(root_.path() + "/systemctl.status") << "1\n";
    Settings settings;
    settings.address = IpV4Address("192.168.0.50");
    settings.netmask = IpV4Address("255.255.255.0");
    EXPECT_EQ(NetworkConfigurator::getInstance()->setNetwork(&settings), BX3_INTERNAL_ERROR);
    EXPECT_EQ(readText(settingsPath()), inForce);
    // One restart for the new settings and one after the old ones were put back.
    EXPECT_EQ(systemctlCalls(), "restart network\nrestart network\n");
    EXPECT_EQ(get("StaticIpAddress"), "10.0.0.5");
    EXPECT_EQ(get("DhcpEnabled"), "true");
}

TEST_F(NetworkConfiguratorTest, AMissingFileIsAnInternalErrorAndIsNotMade)
{
    ASSERT_TRUE(init());
    Settings settings;
    // The result below is the internal error, not BX3_INVALID_VALUE, although the addresses are
    // all zero.
    settings.dhcp = true;
    std::remove(settingsPath().c_str());
    EXPECT_EQ(NetworkConfigurator::getInstance()->setNetwork(&settings), BX3_INTERNAL_ERROR);
    struct stat info;
    EXPECT_NE(stat(settingsPath().c_str(), &info), 0);
    EXPECT_EQ(systemctlCalls(), "");
}

// What would leave the controller unreachable is refused before anything
// is written or restarted.
TEST_F(NetworkConfiguratorTest, SettingsThatLeaveNoWayToTheControllerAreRefused)
{
    ASSERT_TRUE(init());
    const std::string inForce = readText(settingsPath());
    const struct
    {
        const char* address;
        const char* netmask;
        const char* gateway;
    } cases[] = {
        {"255.255.255.255", "255.255.255.0", "0.0.0.0"}, {"224.0.0.1", "255.255.255.0", "0.0.0.0"},
        {"127.0.0.5", "255.0.0.0", "0.0.0.0"},           {"192.168.0.7", "0.0.0.0", "0.0.0.0"},
        {"192.168.0.7", "255.255.255.0", "10.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address + std::string("/") + c.netmask + " via " + c.gateway);
        Settings settings;
        settings.address = IpV4Address(c.address);
        settings.netmask = IpV4Address(c.netmask);
        settings.gateway = IpV4Address(c.gateway);
        EXPECT_EQ(NetworkConfigurator::getInstance()->setNetwork(&settings), BX3_INVALID_VALUE);
    }
    // Checked once after the loop, since a single write or restart by one of the rows would still
    // show here.
    EXPECT_EQ(readText(settingsPath()), inForce);
    EXPECT_EQ(systemctlCalls(), "");
}

TEST_F(NetworkConfiguratorTest, FactoryDefaultMakesTheMarkerAndStartsTheTarget)
{
    ASSERT_TRUE(init());
    NetworkConfigurator::getInstance()->setFactoryDefault();
    struct stat info;
    EXPECT_EQ(stat(bxr::SystemRoot::resolve(NetworkConfigurator::kNoDbSetMarker).c_str(), &info),
              0);
    // The command runs in the background.
    EXPECT_TRUE(waitUntil([this] { return !systemctlCalls().empty(); }));
    EXPECT_EQ(systemctlCalls(), "start factorydefault.target\n");
}

TEST(NetworkConfiguratorDeathTest, ASecondInitStopsTheProcess)
{
    FreshSystemRoot root;
    std::ofstream(root.prepare(NetworkConfigurator::kSettingsFile)) << "DHCP=ON\n";
    auto parent = std::make_shared<Bx3Node>("MANAGEMENT");
    // The statement runs in a child process, so this process never holds an instance and has none
    // to destroy. The text is matched against what the child writes to stderr.
    EXPECT_DEATH(
        {
            NetworkConfigurator::init(parent, "usr0", nullptr);
            NetworkConfigurator::init(parent, "usr0", nullptr);
        },
        "Double initialized NetworkConfigurator");
}

}  // namespace
