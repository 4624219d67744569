/*
 * Checks which peer addresses may use which protocol, how one text becomes a network, and how the
 * settings file becomes the list of networks. The first two tests walk tables, one through a new
 * filter per row and one through the static parser. The last writes a file under a fresh root,
 * loads it with loadDebugPeers() and reads the log for the lines that were dropped.
 */
#include "protocol/ProtocolIpFilter.h"

#include "app/FreshSystemRoot.h"
#include "protocol/ProtocolSettings.h"
#include "runtime/DatagramReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using Network = ProtocolIpFilter::Network;

TEST(ProtocolIpFilter, AdmitsBx3FromEveryAddressAndDebugOnlyFromLoopbackAndTheNamedNetworks)
{
    struct Case
    {
        const char* address;
        ProtocolType type;
        std::vector<Network> peers;
        bool admitted;
    } cases[] = {
        {"192.168.0.1", ProtocolType::BX3, {}, true},
        {"8.8.8.8", ProtocolType::BX3, {}, true},
        {"127.0.0.1", ProtocolType::Debug, {}, true},
        {"127.1.2.3", ProtocolType::Debug, {}, true},
        {"192.168.0.1", ProtocolType::Debug, {}, false},
        {"0.0.0.0", ProtocolType::Debug, {}, false},
        {"128.0.0.1", ProtocolType::Debug, {}, false},
        {"192.168.0.1", ProtocolType::Debug, {{IpV4Address(192, 168, 0, 0), 24}}, true},
        {"192.168.1.1", ProtocolType::Debug, {{IpV4Address(192, 168, 0, 0), 24}}, false},
        {"10.0.0.9", ProtocolType::Debug, {{IpV4Address(10, 0, 0, 9), 32}}, true},
        {"10.0.0.8", ProtocolType::Debug, {{IpV4Address(10, 0, 0, 9), 32}}, false},
        {"10.0.0.8",
         ProtocolType::Debug,
         {{IpV4Address(10, 0, 0, 9), 32}, {IpV4Address(10, 0, 0, 0), 28}},
         true},
        {"10.0.0.16", ProtocolType::Debug, {{IpV4Address(10, 0, 0, 0), 28}}, false},
        {"203.0.113.7", ProtocolType::Debug, {{IpV4Address(0, 0, 0, 0), 0}}, true},
    };
    for (const Case& c : cases) {
        ProtocolIpFilter filter(c.peers);
        EXPECT_EQ(filter.isProtocolOnIpAllowed(IpV4Address(c.address), c.type), c.admitted)
            << c.address << " protocol " << static_cast<unsigned int>(c.type) << " with "
            << c.peers.size() << " networks";
    }
}

// A bare address counts as a /32. The prefix has to be plain decimal from 0 to 32, so an empty
// one, a sign, a leading zero or an inner blank spoils the whole text.
TEST(ProtocolIpFilter, ParsesAnAddressOrANetwork)
{
    struct Case
    {
        const char* text;
        bool parsed;
        Network network;
    } cases[] = {
        {"192.168.0.7", true, {IpV4Address(192, 168, 0, 7), 32}},
        {"192.168.0.0/24", true, {IpV4Address(192, 168, 0, 0), 24}},
        {"0.0.0.0/0", true, {IpV4Address(0, 0, 0, 0), 0}},
        {"10.0.0.1/32", true, {IpV4Address(10, 0, 0, 1), 32}},
        {"10.0.0.1/33", false, {}},
        {"10.0.0.1/", false, {}},
        {"10.0.0.1/-1", false, {}},
        {"10.0.0.1/024", false, {}},
        {"10.0.0.1/2 4", false, {}},
        {"10.0.0", false, {}},
        {"any", false, {}},
        {"", false, {}},
        {"/24", false, {}},
    };
    for (const Case& c : cases) {
        Network network;
        ASSERT_EQ(ProtocolIpFilter::parseNetwork(c.text, &network), c.parsed) << c.text;
        if (c.parsed) {
            EXPECT_EQ(network, c.network) << c.text;
        }
    }
}

TEST(ProtocolIpFilter, TheSettingNamesTheNetworksAndLeavesOutWhatIsNone)
{
    // The log goes to the program's sandbox, not to the test's root.
    DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
    FreshSystemRoot root;
    EXPECT_TRUE(ProtocolIpFilter::loadDebugPeers().empty());

    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded.
    std::ofstream(root.prepare(ProtocolSettings::kDebugPeers)) << "# the service laptop\n"
                                                               << "  192.168.0.50\n"
                                                               << "10.20.0.0/16\n"
                                                               << "10.20.0.0 /16\n"
                                                               << "everyone\n";
    EXPECT_EQ(ProtocolIpFilter::loadDebugPeers(),
              (std::vector<Network>{{IpV4Address(192, 168, 0, 50), 32},
                                    {IpV4Address(10, 20, 0, 0), 16}}));
    EXPECT_TRUE(log.waitFor("Unusable line in /etc/zarn/debug-peers left out: 10.20.0.0 /16"));
    EXPECT_TRUE(log.waitFor("left out: everyone"));
}

}  // namespace
