/*
 * Drives a NetworkNode by property and method name, the way a caller of the object tree would,
 * with a fake configurator behind it. Settings come in from the fake's stored values through init
 * or updateProperties, and go back out to its applied list when applySettings is called. The three
 * live values take a separate path: they change through handleNetworkStatusChange and refuse a
 * set. Tests steer the fake's results to see which error codes the node passes on.
 */
#include "network/NetworkNode.h"

#include "NetworkFixtures.h"
#include "objecttree/PropertyDescriptorList.h"
#include "objecttree/PropertyIpV4.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using network_test::FakeConfigurator;
using network_test::settings;
using network_test::Settings;

// GoogleTest builds a new fixture for each test, so every test starts with an unloaded node and a
// configurator that has recorded nothing.
class NetworkNodeTest : public ::testing::Test
{
protected:
    std::string get(const char* name)
    {
        // A helper that returns a value cannot use ASSERT, so a failed read is recorded under the
        // property's name and the test goes on with whatever text was filled in.
        std::string value;
        EXPECT_EQ(node_.getPropertyPointer(name)->getValueText(value), BX3_OK) << name;
        return value;
    }
    Bx3ErrorCodes_t set(const char* name, const char* text)
    {
        // The zeroed buffer and the copy of at most 63 characters keep the text terminated. The
        // node is given the full 64 bytes as size, not the length of the text.
        char value[64] = {};
        std::strncpy(value, text, sizeof(value) - 1);
        return node_.setPropertyValue(name, value, sizeof(value));
    }
    Bx3ErrorCodes_t call(const char* name, const char* arguments = "")
    {
        char result[64] = {};
        return node_.callMethod(name, arguments, result, sizeof(result));
    }
    bool changed(const char* name) { return node_.getPropertyPointer(name)->hasChanged(); }

    // Declared before the node, which is built with its address: members are constructed in this
    // order and destroyed in reverse, so the configurator outlives the node.
    FakeConfigurator configurator_;
    NetworkNode node_{"NETWORK", &configurator_};
};

TEST_F(NetworkNodeTest, ListsSevenPropertiesAndTwoMethodsInOrder)
{
    PropertyDescriptorList properties;
    ASSERT_EQ(node_.getPropertyList(&properties), BX3_OK);
    std::vector<std::string> names;
    for (unsigned int i = 0; i < properties.getPropertyCount(); ++i) {
        names.push_back(properties.getPropertyDescriptorByIndex(i)->name);
    }
    // Comparing whole vectors fixes the order as well as the names, so a property added, removed
    // or moved fails here.
    EXPECT_EQ(names, (std::vector<std::string>{"DhcpEnabled", "StaticIpAddress",
                                               "StaticNetworkMask", "StaticGatewayAddress",
                                               "IpAddress", "NetworkMask", "GatewayAddress"}));
    EXPECT_STREQ(node_.getPropertyPointer("DhcpEnabled")->getManual(), "[bool] Use DHCP?");
    EXPECT_STREQ(node_.getPropertyPointer("StaticNetworkMask")->getManual(),
                 "[<subnet_mask>] The subnet mask.");
    EXPECT_STREQ(node_.getMethodPointer("applySettings")->getManual(),
                 "Apply the new network settings.");
    EXPECT_STREQ(node_.getMethodPointer("factoryDefault")->getManual(),
                 "Set network settings to factory default.");
    // Nothing has been loaded or reported yet, so this is the value a live address starts with.
    EXPECT_EQ(get("IpAddress"), "0.0.0.0");
}

TEST_F(NetworkNodeTest, LoadsTheSettingsAndKeepsTheMaskWhenTheStoredOneIsNotContiguous)
{
    configurator_.stored = settings(true, "10.0.0.5", "255.0.0.0", "10.0.0.1");
    ASSERT_EQ(node_.init(), 0);
    EXPECT_EQ(get("DhcpEnabled"), "true");
    EXPECT_EQ(get("StaticIpAddress"), "10.0.0.5");
    EXPECT_EQ(get("StaticNetworkMask"), "255.0.0.0");
    EXPECT_EQ(get("StaticGatewayAddress"), "10.0.0.1");

    configurator_.stored = settings(false, "192.168.0.9", "255.0.255.0", "192.168.0.1");
    ASSERT_EQ(node_.updateProperties(), 0);
    EXPECT_EQ(get("DhcpEnabled"), "false");
    EXPECT_EQ(get("StaticIpAddress"), "192.168.0.9");
    EXPECT_EQ(get("StaticNetworkMask"), "255.0.0.0");

    // A failed read of the settings comes back from init with the configurator's own code.
    configurator_.getResult = BX3_INTERNAL_ERROR;
    EXPECT_EQ(node_.init(), BX3_INTERNAL_ERROR);
}

TEST_F(NetworkNodeTest, SetsRefuseWhatIsNoAddressOrNoMaskAndTheReadOnlyValues)
{
    struct Case
    {
        const char* property;
        const char* text;
        Bx3ErrorCodes_t result;
        const char* shown;
    };
    const Case cases[] = {
        {"StaticNetworkMask", "255.255.0.255", BX3_INVALID_VALUE, "0.0.0.0"},
        {"StaticNetworkMask", "255.255.255.255", BX3_OK, "255.255.255.255"},
        {"StaticNetworkMask", "0.0.0.0", BX3_OK, "0.0.0.0"},
        {"StaticNetworkMask", "255.255.240.0", BX3_OK, "255.255.240.0"},
        {"StaticIpAddress", "192.168.1", BX3_INVALID_VALUE, "0.0.0.0"},
        {"StaticIpAddress", "192.168.1.300", BX3_INVALID_VALUE, "0.0.0.0"},
        {"StaticIpAddress", "192.168.1.30", BX3_OK, "192.168.1.30"},
        {"StaticGatewayAddress", "gateway", BX3_INVALID_VALUE, "0.0.0.0"},
        {"DhcpEnabled", "maybe", BX3_INVALID_VALUE, "false"},
        {"IpAddress", "1.2.3.4", BX3_ACCESS_DENIED, "0.0.0.0"},
        {"NetworkMask", "255.0.0.0", BX3_ACCESS_DENIED, "0.0.0.0"},
        {"GatewayAddress", "1.2.3.4", BX3_ACCESS_DENIED, "0.0.0.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(set(c.property, c.text), c.result) << c.property << "=" << c.text;
        EXPECT_EQ(get(c.property), c.shown) << c.property << "=" << c.text;
    }
    // Setting a property changes only the node; the configurator hears of it through
    // applySettings.
    EXPECT_TRUE(configurator_.applied.empty());
}

TEST_F(NetworkNodeTest, ApplySettingsHandsOverTheFourValuesWhateverTheArgument)
{
    ASSERT_EQ(set("DhcpEnabled", "true"), BX3_OK);
    ASSERT_EQ(set("StaticIpAddress", "192.168.0.50"), BX3_OK);
    ASSERT_EQ(set("StaticNetworkMask", "255.255.255.0"), BX3_OK);
    ASSERT_EQ(set("StaticGatewayAddress", "192.168.0.1"), BX3_OK);

    EXPECT_EQ(call("applySettings"), BX3_OK);
    EXPECT_EQ(call("applySettings", "now"), BX3_OK);
    const Settings expected = settings(true, "192.168.0.50", "255.255.255.0", "192.168.0.1");
    // Two equal entries: the argument "now" is ignored, and a repeated call hands the values over
    // again although nothing changed in between.
    EXPECT_EQ(configurator_.applied, (std::vector<Settings>{expected, expected}));

    // The configurator's refusal of the settings is the caller's wrong
    // value; every other failure is the daemon's.
    configurator_.setResult = BX3_INVALID_VALUE;
    EXPECT_EQ(call("applySettings"), BX3_INVALID_VALUE);
    configurator_.setResult = BX3_INTERNAL_ERROR;
    EXPECT_EQ(call("applySettings"), BX3_INTERNAL_ERROR);
    configurator_.setResult = -1;
    EXPECT_EQ(call("applySettings"), BX3_INTERNAL_ERROR);
    // The fake's setResult is still -1 here, so this success shows that factoryDefault does not
    // depend on it.
    EXPECT_EQ(call("factoryDefault"), BX3_OK);
    EXPECT_EQ(configurator_.factoryDefaults, 1);
}

TEST_F(NetworkNodeTest, AStatusReportAnnouncesOnlyTheValuesThatChanged)
{
    NetworkHandlerThread::NetworkStatus status;
    status.address = IpV4Address("192.168.0.100");
    status.netmask = IpV4Address("255.255.255.0");
    status.gateway = IpV4Address("192.168.0.1");
    node_.handleNetworkStatusChange(&status);
    EXPECT_EQ(get("IpAddress"), "192.168.0.100");
    EXPECT_EQ(get("NetworkMask"), "255.255.255.0");
    EXPECT_EQ(get("GatewayAddress"), "192.168.0.1");
    EXPECT_TRUE(changed("IpAddress"));
    EXPECT_TRUE(changed("NetworkMask"));
    EXPECT_TRUE(changed("GatewayAddress"));

    // Only the address differs from the first report. The mask and gateway read as changed after
    // that one, so an equal value in a later report must leave them reading as unchanged.
    status.address = IpV4Address("192.168.0.101");
    node_.handleNetworkStatusChange(&status);
    EXPECT_TRUE(changed("IpAddress"));
    EXPECT_FALSE(changed("NetworkMask"));
    EXPECT_FALSE(changed("GatewayAddress"));
}

}  // namespace
