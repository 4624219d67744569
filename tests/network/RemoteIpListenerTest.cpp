#include "network/RemoteIpListener.h"

#include "NetworkFixtures.h"
#include "network/NetworkNodeWithInterfaceStatus.h"
#include "runtime/NetworkNamespace.h"

#include "app/FreshSystemRoot.h"
#include "support/TestNetworkNamespace.h"
#include "support/WaitUntil.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using network_test::FakeConfigurator;
using network_test::settings;
using network_test::Settings;
using Bytes = std::vector<uint8_t>;

const Bytes kMac = {0x02, 0x00, 0x5E, 0x10, 0x20, 0x30};

class TestListener : public RemoteIpListener
{
public:
    TestListener(FakeConfigurator* configurator, NetworkHandlerThread* monitor)
        : RemoteIpListener(configurator, monitor, "usr0", nullptr)
    {}

protected:
    bool readMacAddress(uint8_t mac[kMacSize]) override
    {
        std::copy(kMac.begin(), kMac.end(), mac);
        return true;
    }
};

// A datagram as the configuration tool sends it; the checksum comes last.
Bytes datagram(uint32_t signature, uint8_t dhcp, const Bytes& mac, const Bytes& addresses)
{
    Bytes bytes = {static_cast<uint8_t>(signature >> 24), static_cast<uint8_t>(signature >> 16),
                   static_cast<uint8_t>(signature >> 8), static_cast<uint8_t>(signature), dhcp};
    bytes.insert(bytes.end(), mac.begin(), mac.end());
    bytes.insert(bytes.end(), addresses.begin(), addresses.end());
    bytes.push_back(RemoteIpListener::checksum(bytes.data(), bytes.size()));
    return bytes;
}

const Bytes kStatic = {192, 168, 0, 50, 255, 255, 255, 0, 192, 168, 0, 1};
constexpr uint32_t kSignature = RemoteIpListener::kDefaultSignature;

class RemoteIpListenerTest : public ::testing::Test
{
protected:
    RemoteIpListenerTest()
    {
        configurator_.stored = settings(true, "10.0.0.5", "255.0.0.0", "10.0.0.1");
    }

    FreshSystemRoot root_;
    FakeConfigurator configurator_;
    NetworkHandlerThread monitor_{"usr0", nullptr};
    TestListener listener_{&configurator_, &monitor_};
};

TEST_F(RemoteIpListenerTest, TheLongFormSetsStaticAddressesAndTheShortFormTurnsDhcpOn)
{
    const Bytes longForm = datagram(kSignature, 0, kMac, kStatic);
    EXPECT_TRUE(listener_.processDatagram(longForm.data(), longForm.size()));
    EXPECT_EQ(configurator_.stored,
              settings(false, "192.168.0.50", "255.255.255.0", "192.168.0.1"));

    // Read as its first 24 bytes.
    Bytes longer = datagram(kSignature, 0, kMac, {192, 168, 0, 60, 255, 255, 0, 0, 0, 0, 0, 0});
    longer.push_back(0x55);
    EXPECT_TRUE(listener_.processDatagram(longer.data(), 24));
    EXPECT_EQ(configurator_.stored, settings(false, "192.168.0.60", "255.255.0.0", "0.0.0.0"));

    const Bytes shortForm = datagram(kSignature, 1, kMac, {});
    EXPECT_TRUE(listener_.processDatagram(shortForm.data(), shortForm.size()));
    EXPECT_EQ(configurator_.stored, settings(true, "192.168.0.60", "255.255.0.0", "0.0.0.0"));
    EXPECT_EQ(configurator_.applied.size(), 3u);

    // The same again changes nothing and restarts nothing.
    EXPECT_FALSE(listener_.processDatagram(shortForm.data(), shortForm.size()));
    EXPECT_EQ(configurator_.applied.size(), 3u);
}

TEST_F(RemoteIpListenerTest, DatagramsThatAreNotForThisControllerOrNotValidChangeNothing)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    Bytes badChecksum = datagram(kSignature, 0, kMac, kStatic);
    badChecksum.back() = static_cast<uint8_t>(badChecksum.back() + 1);
    const uint32_t littleEndian = ((kSignature & 0xFF) << 24) | ((kSignature & 0xFF00) << 8) |
                                  ((kSignature >> 8) & 0xFF00) | (kSignature >> 24);
    Bytes truncated = datagram(kSignature, 0, kMac, kStatic);
    truncated.pop_back();
    const Case cases[] = {
        {"wrong checksum", badChecksum},
        {"another MAC", datagram(kSignature, 0, {0x02, 0, 0x5E, 0x10, 0x20, 0x31}, kStatic)},
        {"little-endian signature", datagram(littleEndian, 0, kMac, kStatic)},
        {"23 bytes", truncated},
        {"short form without DHCP", datagram(kSignature, 0, kMac, {})},
        {"non-contiguous mask",
         datagram(kSignature, 0, kMac, {192, 168, 0, 50, 255, 0, 255, 0, 192, 168, 0, 1})},
        {"zero mask", datagram(kSignature, 0, kMac, {192, 168, 0, 50, 0, 0, 0, 0, 192, 168, 0, 1})},
        {"zero address",
         datagram(kSignature, 0, kMac, {0, 0, 0, 0, 255, 255, 255, 0, 192, 168, 0, 1})},
        {"multicast address",
         datagram(kSignature, 0, kMac, {230, 66, 88, 82, 255, 255, 255, 0, 192, 168, 0, 1})},
        {"multicast gateway",
         datagram(kSignature, 0, kMac, {192, 168, 0, 50, 255, 255, 255, 0, 224, 0, 0, 1})},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(listener_.processDatagram(c.bytes.data(), c.bytes.size())) << c.what;
    }
    EXPECT_EQ(configurator_.applied.size(), 0u);
    EXPECT_EQ(configurator_.stored, settings(true, "10.0.0.5", "255.0.0.0", "10.0.0.1"));
}

TEST_F(RemoteIpListenerTest, TheInstallationNamesItsOwnSignature)
{
    EXPECT_EQ(RemoteIpListener::loadSignature(), RemoteIpListener::kDefaultSignature);
    std::ofstream(root_.prepare(RemoteIpListener::kSignatureSetting)) << "0BADCAFE\n";
    EXPECT_EQ(RemoteIpListener::loadSignature(), 0x0BADCAFEu);
    std::ofstream(root_.prepare(RemoteIpListener::kSignatureSetting)) << "cafe\n";
    EXPECT_EQ(RemoteIpListener::loadSignature(), RemoteIpListener::kDefaultSignature);
}

// The thread in the controller's namespace, the tool in the user network at
// the other end of usr0: a datagram to the group counts, one that did not
// come in on usr0 does not.
TEST(RemoteIpListenerNamespaceTest, JoinsOnTheFirstAddressAndTakesDatagramsFromTheUserNetwork)
{
    network_test::UserNetworkPair network;
    ASSERT_TRUE(network.make());
    const TestNetworkNamespace& controller = network.controller;
    const TestNetworkNamespace& user = network.user;

    FakeConfigurator configurator;
    NetworkHandlerThread monitor("usr0", controller.getPath());
    RemoteIpListener listener(&configurator, &monitor, "usr0", controller.getPath());
    int initialised = -1;
    int started = -1;
    runOnOwnThread([&] {
        initialised = listener.init();
        started = listener.start();
    });
    ASSERT_EQ(initialised, 0);
    ASSERT_EQ(started, 0);
    EXPECT_FALSE(listener.isJoined());
    NetworkHandlerThread::NetworkStatus status;
    status.address = IpV4Address("192.168.0.50");
    listener.handleNetworkStatusChange(&status);
    EXPECT_TRUE(listener.isJoined());

    Bytes mac(6);
    runOnOwnThread([&] {
        ASSERT_EQ(NetworkNamespace::enter(controller.getPath()), 0);
        uint8_t read[6];
        ASSERT_TRUE(NetworkNodeWithInterfaceStatus::readMacAddress("usr0", read));
        mac.assign(read, read + 6);
    });
    const auto sendTo = [&](const TestNetworkNamespace& from, const char* address,
                            const Bytes& longForm) {
        from.runInside([&] {
            const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in target = {};
            target.sin_family = AF_INET;
            target.sin_port = htons(RemoteIpListener::kPort);
            inet_pton(AF_INET, address, &target.sin_addr);
            sendto(fd, longForm.data(), longForm.size(), 0, reinterpret_cast<sockaddr*>(&target),
                   sizeof(target));
            close(fd);
        });
    };
    // Sent from the controller's own loopback: not the user network. It is
    // queued first, so had it counted, it would be the first one applied.
    sendTo(controller, "127.0.0.1",
           datagram(kSignature, 0, mac, {192, 168, 0, 77, 255, 255, 255, 0, 192, 168, 0, 1}));
    sendTo(user, RemoteIpListener::kGroup, datagram(kSignature, 0, mac, kStatic));
    EXPECT_TRUE(waitUntil([&] { return !configurator.appliedSoFar().empty(); }));
    listener.stop();
    EXPECT_EQ(
        configurator.applied,
        (std::vector<Settings>{settings(false, "192.168.0.50", "255.255.255.0", "192.168.0.1")}));
}

}  // namespace
