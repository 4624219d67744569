/*
 * Checks the rules that decide whether static settings would still leave the controller reachable.
 * The refusal and own-address tests work on a fixed address list, so they need no real network.
 * The last test reads such a list from a network namespace made for it, which ties the list's form
 * to what the system reports.
 */
#include "network/ReachableSettings.h"

#include "NetworkFixtures.h"
#include "support/TestNetworkNamespace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using network_test::settings;
using Addresses = ReachableSettings::Addresses;

// The controller's network: usr0 at 192.168.0.50, a second interface at
// 10.1.0.1 and loopback.
const Addresses kAddresses = {{"lo", IpV4Address("127.0.0.1")},
                              {"usr0", IpV4Address("192.168.0.50")},
                              {"ctrl", IpV4Address("10.1.0.1")}};

TEST(ReachableSettingsTest, RefusesWhatLeavesTheControllerUnreachable)
{
    const struct
    {
        const char* address;
        const char* netmask;
        const char* gateway;
        bool applied;
    } cases[] = {
        {"192.168.0.60", "255.255.255.0", "192.168.0.1", true},
        {"192.168.0.60", "255.255.255.0", "0.0.0.0", true},    // no router
        {"192.168.0.50", "255.255.0.0", "192.168.1.1", true},  // usr0's own, a wider subnet
        {"10.0.0.5", "255.0.0.0", "10.0.0.1", true},
        {"192.168.0.1", "255.255.255.252", "192.168.0.2", true},  // a /30
        {"0.0.0.0", "255.255.255.0", "0.0.0.0", false},
        {"0.1.2.3", "255.0.0.0", "0.0.0.0", false},
        {"127.0.0.5", "255.0.0.0", "0.0.0.0", false},
        {"224.0.0.1", "255.255.255.0", "0.0.0.0", false},
        {"240.0.0.1", "255.255.255.0", "0.0.0.0", false},
        {"255.255.255.255", "255.255.255.0", "0.0.0.0", false},
        {"192.168.0.60", "0.0.0.0", "0.0.0.0", false},
        {"192.168.0.60", "255.255.255.255", "0.0.0.0", false},
        {"192.168.0.60", "255.255.255.254", "0.0.0.0", false},
        {"192.168.0.60", "255.0.255.0", "0.0.0.0", false},
        {"192.168.0.0", "255.255.255.0", "0.0.0.0", false},    // the subnet's own
        {"192.168.0.255", "255.255.255.0", "0.0.0.0", false},  // its broadcast
        {"10.1.0.1", "255.255.0.0", "0.0.0.0", false},         // another interface's
        {"192.168.0.60", "255.255.255.0", "10.0.0.1", false},  // a gateway out of reach
        {"192.168.0.60", "255.255.255.0", "192.168.0.60", false},
        {"192.168.0.60", "255.255.255.0", "192.168.0.255", false},
        {"192.168.0.60", "255.255.255.0", "224.0.0.1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + "/" + c.netmask + " via " + c.gateway);
        const std::string refusal = ReachableSettings::refusal(
            settings(false, c.address, c.netmask, c.gateway), "usr0", kAddresses);
        EXPECT_EQ(refusal.empty(), c.applied) << refusal;
    }
    // With DHCP the static values are only kept.
    EXPECT_EQ(ReachableSettings::refusal(settings(true, "127.0.0.5", "0.0.0.0", "224.0.0.1"),
                                         "usr0", kAddresses),
              "");
    // The same address is refused once DHCP is off, so it was the DHCP flag that let it through
    // above. The full text is compared because it names the offending address.
    EXPECT_EQ(ReachableSettings::refusal(settings(false, "127.0.0.5", "255.0.0.0", "0.0.0.0"),
                                         "usr0", kAddresses),
              "the address 127.0.0.5 is no host's");
}

TEST(ReachableSettingsTest, TheControllersOwnAddressesAreLoopbackAndEveryInterfaces)
{
    for (const char* own : {"127.0.0.1", "127.1.2.3", "192.168.0.50", "10.1.0.1"}) {
        EXPECT_TRUE(ReachableSettings::isOwnAddress(IpV4Address(own), kAddresses)) << own;
    }
    for (const char* other : {"192.168.0.1", "10.1.0.2", "0.0.0.0"}) {
        EXPECT_FALSE(ReachableSettings::isOwnAddress(IpV4Address(other), kAddresses)) << other;
    }
}

// Read from the network of the socket: usr0's two addresses (one with a
// label of its own) and loopback's.
TEST(ReachableSettingsTest, ReadsTheAddressesOfTheNetworkWithTheirInterfaces)
{
    network_test::UserNetworkPair network;
    ASSERT_TRUE(network.make());
    ASSERT_TRUE(
        network.controller.ip({"addr", "add", "192.168.7.9/24", "dev", "usr0", "label", "usr0:1"}));
    ASSERT_TRUE(network.controller.ip({"link", "set", "lo", "up"}));
    Addresses read;
    bool ok = false;
    // The read has to run inside the controller's namespace to see its interfaces. The assertion
    // covers getting in there; the flag carries the result of the read itself.
    ASSERT_TRUE(
        network.controller.runInside([&] { ok = ReachableSettings::readAddresses(&read); }));
    ASSERT_TRUE(ok);
    std::vector<std::string> seen;
    for (const ReachableSettings::InterfaceAddress& entry : read) {
        seen.push_back(entry.interface + " " + entry.address.getAsString());
    }
    // The address labelled usr0:1 must be listed under usr0, the interface it belongs to, since
    // the rules above look interfaces up by name.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"lo 127.0.0.1", "usr0 192.168.0.50", "usr0 192.168.7.9"}));
}

}  // namespace
