#include "network/RemoteIpListener.h"

#include "NetworkFixtures.h"
#include "network/NetworkNodeWithInterfaceStatus.h"
#include "runtime/NetworkNamespace.h"

#include "app/FreshSystemRoot.h"
#include "runtime/FileDescriptor.h"
#include "runtime/SystemRoot.h"
#include "support/SyslogCollector.h"
#include "support/TemporaryDirectory.h"
#include "support/TestNetworkNamespace.h"
#include "support/WaitUntil.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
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
// The configuration tool's address in the user network.
const IpV4Address kTool("192.168.0.1");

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
    EXPECT_TRUE(listener_.processDatagram(longForm.data(), longForm.size(), kTool));
    EXPECT_EQ(configurator_.stored,
              settings(false, "192.168.0.50", "255.255.255.0", "192.168.0.1"));

    // Read as its first 24 bytes.
    Bytes longer = datagram(kSignature, 0, kMac, {192, 168, 0, 60, 255, 255, 0, 0, 0, 0, 0, 0});
    longer.push_back(0x55);
    EXPECT_TRUE(listener_.processDatagram(longer.data(), 24, kTool));
    EXPECT_EQ(configurator_.stored, settings(false, "192.168.0.60", "255.255.0.0", "0.0.0.0"));

    const Bytes shortForm = datagram(kSignature, 1, kMac, {});
    EXPECT_TRUE(listener_.processDatagram(shortForm.data(), shortForm.size(), kTool));
    EXPECT_EQ(configurator_.stored, settings(true, "192.168.0.60", "255.255.0.0", "0.0.0.0"));
    EXPECT_EQ(configurator_.applied.size(), 3u);

    // The same again changes nothing and restarts nothing.
    EXPECT_FALSE(listener_.processDatagram(shortForm.data(), shortForm.size(), kTool));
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
        {"loopback address",
         datagram(kSignature, 0, kMac, {127, 0, 0, 5, 255, 0, 0, 0, 0, 0, 0, 0})},
        {"the subnet's broadcast",
         datagram(kSignature, 0, kMac, {192, 168, 0, 255, 255, 255, 255, 0, 0, 0, 0, 0})},
        {"a gateway out of reach",
         datagram(kSignature, 0, kMac, {192, 168, 0, 50, 255, 255, 255, 0, 10, 0, 0, 1})},
        {"a mask of one host",
         datagram(kSignature, 0, kMac, {192, 168, 0, 50, 255, 255, 255, 255, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(listener_.processDatagram(c.bytes.data(), c.bytes.size(), kTool)) << c.what;
    }
    // Right in itself, but sent on the controller.
    const Bytes right = datagram(kSignature, 0, kMac, kStatic);
    for (const char* own : {"127.0.0.1", "127.0.0.53"}) {
        EXPECT_FALSE(listener_.processDatagram(right.data(), right.size(), IpV4Address(own)))
            << own;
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

// A setting the listener cannot use, whether for its text or because it is
// no file, is named in the log; the built-in signature holds.
TEST(RemoteIpSignatureSetting, AnUnusableSettingIsNamedAndTheBuiltInOneHolds)
{
    const struct
    {
        const char* what;
        bool folder;
        const char* warning;
    } cases[] = {
        {"garbage", false,
         "2;REMOTEIP;0x00000000;Unusable /etc/zarn/remote-ip-signature, using the built-in "
         "signature"},
        {"a folder", true,
         "2;REMOTEIP;0x00000000;Unusable /etc/zarn/remote-ip-signature (Is a directory), using "
         "the built-in signature"},
    };
    // Bound before the test's own root: the log stays the program's.
    SyslogCollector syslog(bxr::SystemRoot::resolve("/dev/log"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshSystemRoot root;
        const std::string path = root.prepare(RemoteIpListener::kSignatureSetting);
        if (c.folder) {
            std::filesystem::create_directories(path);
        } else {
            std::ofstream(path) << "not hex\n";
        }
        syslog.forget();
        EXPECT_EQ(RemoteIpListener::loadSignature(), RemoteIpListener::kDefaultSignature);
        EXPECT_NE(syslog.waitFor(c.warning), "");
    }
}

// The controller's namespace with usr0, the tool in the user network at its
// other end.
class RemoteIpListenerNamespaceTest : public ::testing::Test
{
protected:
    // The listener's socket and thread, made on a thread that is in
    // `startIn` when it calls init with the listener's own namespace path:
    // init moves it into the controller's namespace (or keeps it there), so
    // the socket and the listener's thread live there, as in the daemon's
    // set-up. Then the listener joins on the interface's first address.
    void initAndStart(RemoteIpListener* listener, const TestNetworkNamespace& startIn)
    {
        const std::string controllerNetwork = networkOf(controller());
        int initialised = -1;
        int started = -1;
        std::string after;
        runOnOwnThread([&] {
            ASSERT_EQ(NetworkNamespace::enter(startIn.getPath()), 0);
            initialised = listener->init();
            after = threadNetwork();
            started = listener->start();
        });
        ASSERT_EQ(initialised, 0);
        ASSERT_EQ(started, 0);
        EXPECT_EQ(after, controllerNetwork);
        EXPECT_FALSE(listener->isJoined());
        NetworkHandlerThread::NetworkStatus status;
        status.address = IpV4Address("192.168.0.50");
        listener->handleNetworkStatusChange(&status);
        EXPECT_TRUE(listener->isJoined());
    }

    static std::string networkOf(const TestNetworkNamespace& network)
    {
        std::string inside;
        EXPECT_TRUE(network.runInside([&] { inside = threadNetwork(); }));
        return inside;
    }

    static Bytes usr0Mac(const TestNetworkNamespace& network)
    {
        Bytes mac(6);
        EXPECT_TRUE(network.runInside([&] {
            uint8_t read[6];
            ASSERT_TRUE(NetworkNodeWithInterfaceStatus::readMacAddress("usr0", read));
            mac.assign(read, read + 6);
        }));
        return mac;
    }
    Bytes controllerMac() const { return usr0Mac(controller()); }

    // The datagram `times` times over, from one socket.
    static void sendFrom(const TestNetworkNamespace& from, const char* address, const Bytes& bytes,
                         int times = 1)
    {
        sendEachFrom(from, address, std::vector<Bytes>(static_cast<size_t>(times), bytes));
    }
    // The datagrams in their order, from one socket: how long the sending
    // took.
    static std::chrono::steady_clock::duration sendEachFrom(const TestNetworkNamespace& from,
                                                            const char* address,
                                                            const std::vector<Bytes>& datagrams)
    {
        std::chrono::steady_clock::duration span{};
        from.runInside([&] {
            const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in target = {};
            target.sin_family = AF_INET;
            target.sin_port = htons(RemoteIpListener::kPort);
            inet_pton(AF_INET, address, &target.sin_addr);
            const auto start = std::chrono::steady_clock::now();
            for (const Bytes& bytes : datagrams) {
                sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&target),
                       sizeof(target));
            }
            span = std::chrono::steady_clock::now() - start;
            close(fd);
        });
        return span;
    }

    // What the configurator was given once it was given something.
    std::vector<Settings> applied()
    {
        EXPECT_TRUE(waitUntil([&] { return !configurator_.appliedSoFar().empty(); }))
            << "no datagram reached the configurator";
        return configurator_.appliedSoFar();
    }

    const TestNetworkNamespace& controller() const { return network_.controller; }
    const TestNetworkNamespace& user() const { return network_.user; }

    network_test::UserNetworkPair network_;
    FakeConfigurator configurator_;
};

// A datagram to the group counts, one that did not come in on usr0 does not.
TEST_F(RemoteIpListenerNamespaceTest, JoinsOnTheFirstAddressAndTakesDatagramsFromTheUserNetwork)
{
    ASSERT_TRUE(network_.make());
    NetworkHandlerThread monitor("usr0", controller().getPath());
    RemoteIpListener listener(&configurator_, &monitor, "usr0", controller().getPath());
    ASSERT_NO_FATAL_FAILURE(initAndStart(&listener, controller()));

    const Bytes mac = controllerMac();
    // Sent from the controller's own loopback: not the user network. It is
    // queued first, so had it counted, it would be the first one applied.
    sendFrom(controller(), "127.0.0.1",
             datagram(kSignature, 0, mac, {192, 168, 0, 77, 255, 255, 255, 0, 192, 168, 0, 1}));
    sendFrom(user(), RemoteIpListener::kGroup, datagram(kSignature, 0, mac, kStatic));
    const std::vector<Settings> received = applied();
    listener.stop();
    EXPECT_EQ(
        received,
        (std::vector<Settings>{settings(false, "192.168.0.50", "255.255.255.0", "192.168.0.1")}));
}

// Started from a thread of another network (a controller of its own, with
// a usr0 and a tool), init moves the listener into the namespace its path
// names: the tool there is heard, the one of the starting network is not.
TEST_F(RemoteIpListenerNamespaceTest, InitEntersTheNamespaceItsPathNames)
{
    ASSERT_TRUE(network_.make());
    network_test::UserNetworkPair elsewhere;
    ASSERT_TRUE(elsewhere.make());
    NetworkHandlerThread monitor("usr0", controller().getPath());
    RemoteIpListener listener(&configurator_, &monitor, "usr0", controller().getPath());
    ASSERT_NO_FATAL_FAILURE(initAndStart(&listener, elsewhere.controller));

    // Queued first, so had the listener stayed where it started, this
    // would be the one applied.
    sendFrom(elsewhere.user, RemoteIpListener::kGroup,
             datagram(kSignature, 0, usr0Mac(elsewhere.controller),
                      {192, 168, 0, 77, 255, 255, 255, 0, 192, 168, 0, 1}));
    sendFrom(user(), RemoteIpListener::kGroup, datagram(kSignature, 0, controllerMac(), kStatic));
    const std::vector<Settings> received = applied();
    listener.stop();
    EXPECT_EQ(
        received,
        (std::vector<Settings>{settings(false, "192.168.0.50", "255.255.255.0", "192.168.0.1")}));
}

// The MAC a datagram must name is usr0's of the listener's network, also
// when a thread of another network (with a usr0 of its own) asks.
TEST_F(RemoteIpListenerNamespaceTest, TheMacIsReadInTheListenersNetworkWhicheverThreadAsks)
{
    ASSERT_TRUE(network_.make());
    network_test::UserNetworkPair elsewhere;
    ASSERT_TRUE(elsewhere.make());
    NetworkHandlerThread monitor("usr0", controller().getPath());
    RemoteIpListener listener(&configurator_, &monitor, "usr0", controller().getPath());
    int initialised = -1;
    runOnOwnThread([&] { initialised = listener.init(); });
    ASSERT_EQ(initialised, 0);

    const Bytes elsewhereMac = usr0Mac(elsewhere.controller);
    ASSERT_NE(elsewhereMac, controllerMac());
    struct Case
    {
        const char* what;
        Bytes mac;
        bool applied;
    };
    const Case cases[] = {
        {"the usr0 of the asking thread's network", elsewhereMac, false},
        {"the listener's usr0", controllerMac(), true},
    };
    for (const Case& c : cases) {
        bool applied = !c.applied;
        const Bytes bytes = datagram(kSignature, 0, c.mac, kStatic);
        ASSERT_TRUE(elsewhere.controller.runInside(
            [&] { applied = listener.processDatagram(bytes.data(), bytes.size(), kTool); }));
        EXPECT_EQ(applied, c.applied) << c.what;
    }
    EXPECT_EQ(
        configurator_.appliedSoFar(),
        (std::vector<Settings>{settings(false, "192.168.0.50", "255.255.255.0", "192.168.0.1")}));
    listener.stop();
}

// A frame without a user namespace file: the listener stays in the network
// it was started in, serves it and says so.
TEST_F(RemoteIpListenerNamespaceTest, WithoutItsNamespaceFileItListensInTheCurrentNetwork)
{
    ASSERT_TRUE(network_.make());
    TemporaryDirectory directory;
    const std::string missing = directory.file("user");
    SyslogCollector syslog(bxr::SystemRoot::resolve("/dev/log"));
    NetworkHandlerThread monitor("usr0", controller().getPath());
    RemoteIpListener listener(&configurator_, &monitor, "usr0", missing.c_str());
    ASSERT_NO_FATAL_FAILURE(initAndStart(&listener, controller()));
    EXPECT_NE(syslog.waitFor("2;REMOTEIP;0x00000000;Cannot open network namespace " + missing +
                             ": No such file or directory, listening in the current one"),
              "")
        << ::testing::PrintToString(syslog.lines());

    sendFrom(user(), RemoteIpListener::kGroup, datagram(kSignature, 0, controllerMac(), kStatic));
    const std::vector<Settings> received = applied();
    listener.stop();
    EXPECT_EQ(
        received,
        (std::vector<Settings>{settings(false, "192.168.0.50", "255.255.255.0", "192.168.0.1")}));
}

// A file that opens but is no network namespace: a socket in the network
// the thread happens to be in would take settings from the wrong network,
// so the listener makes none and says why; its thread stays where it was.
TEST_F(RemoteIpListenerNamespaceTest, AFileThatCannotBeEnteredFailsTheSetUp)
{
    ASSERT_TRUE(network_.make());
    TemporaryDirectory directory;
    const std::string notANamespace = directory.file("user");
    std::ofstream(notANamespace) << "not a namespace\n";
    SyslogCollector syslog(bxr::SystemRoot::resolve("/dev/log"));
    NetworkHandlerThread monitor("usr0", controller().getPath());
    RemoteIpListener listener(&configurator_, &monitor, "usr0", notANamespace.c_str());
    const std::string controllerNetwork = networkOf(controller());
    int initialised = 0;
    std::string after;
    runOnOwnThread([&] {
        ASSERT_EQ(NetworkNamespace::enter(controller().getPath()), 0);
        initialised = listener.init();
        after = threadNetwork();
    });
    EXPECT_EQ(initialised, -1);
    EXPECT_EQ(after, controllerNetwork);
    EXPECT_NE(syslog.waitFor("3;REMOTEIP;0x00000000;Cannot enter network namespace " +
                             notANamespace + ": Invalid argument"),
              "");
    // Without a socket there is nothing to join.
    NetworkHandlerThread::NetworkStatus status;
    status.address = IpV4Address("192.168.0.50");
    listener.handleNetworkStatusChange(&status);
    EXPECT_FALSE(listener.isJoined());
}

// A user network with no router: usr0 has its address and no default route.
// The group is joined on usr0 itself, the reports leave by it, and an
// applied change names the tool that sent it.
TEST_F(RemoteIpListenerNamespaceTest, JoinsWithoutADefaultRouteAndLogsWhoChangedTheSettings)
{
    ASSERT_TRUE(network_.make(false));
    configurator_.stored = settings(false, "10.0.0.5", "255.0.0.0", "10.0.0.1");
    SyslogCollector syslog(bxr::SystemRoot::resolve("/dev/log"));
    int capture = -1;
    ASSERT_TRUE(user().runInside([&] {
        capture = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
        sockaddr_ll link = {};
        link.sll_family = AF_PACKET;
        link.sll_protocol = htons(ETH_P_IP);
        link.sll_ifindex = static_cast<int>(if_nametoindex("usr0-peer"));
        if (bind(capture, reinterpret_cast<sockaddr*>(&link), sizeof(link)) != 0) {
            close(capture);
            capture = -1;
        }
    }));
    ASSERT_GE(capture, 0);
    FileDescriptor reports(capture);
    NetworkHandlerThread monitor("usr0", controller().getPath());
    RemoteIpListener listener(&configurator_, &monitor, "usr0", controller().getPath());
    ASSERT_NO_FATAL_FAILURE(initAndStart(&listener, controller()));

    sendFrom(user(), RemoteIpListener::kGroup, datagram(kSignature, 1, controllerMac(), {}));
    const std::vector<Settings> received = applied();
    EXPECT_EQ(received,
              (std::vector<Settings>{settings(true, "10.0.0.5", "255.0.0.0", "10.0.0.1")}));
    EXPECT_NE(syslog.waitFor("1;REMOTEIP;0x00000000;Network settings from 192.168.0.1 applied "
                             "(DHCP), network service restarted"),
              "")
        << ::testing::PrintToString(syslog.lines());
    // The listener's own version 2 report for the group, heard on the far
    // end of usr0 (the kernel's own reports are version 3).
    EXPECT_TRUE(waitUntil([&] {
        pollfd wait = {reports.getRawFileDescriptor(), POLLIN, 0};
        uint8_t packet[64] = {};
        return poll(&wait, 1, 100) == 1 &&
               recv(reports.getRawFileDescriptor(), packet, sizeof(packet), 0) == 32 &&
               packet[24] == 0x16 && Bytes(packet + 28, packet + 32) == (Bytes{230, 66, 88, 82});
    })) << "no version 2 report for the group on usr0-peer";
    listener.stop();
    for (const std::string& line : syslog.lines()) {
        EXPECT_EQ(line.find("Sending data on raw socket failed"), std::string::npos) << line;
    }
}

// The listener's socket as the controller's network sees it, from /proc of
// a thread in it (-1 for what is not found): the bytes waiting in its
// queue, the datagrams it dropped, and the datagrams the network's sockets
// have read.
struct SocketCounts
{
    long queued = -1;
    long dropped = -1;
    long read = -1;
};

SocketCounts listenerSocket(const TestNetworkNamespace& network)
{
    char port[8];
    std::snprintf(port, sizeof(port), ":%04X", RemoteIpListener::kPort);
    SocketCounts counts;
    network.runInside([&] {
        std::ifstream table("/proc/thread-self/net/udp");
        std::string line;
        std::getline(table, line);  // the heading
        while (std::getline(table, line)) {
            // "  sl  local_address rem_address   st tx_queue:rx_queue ... drops"
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues;
            if (fields >> slot >> local >> remote >> state >> queues && local.size() > 5 &&
                local.compare(local.size() - 5, 5, port) == 0) {
                counts.queued = std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
                std::string last;
                for (std::string field; fields >> field;) {
                    last = field;
                }
                counts.dropped = std::stol(last);
            }
        }
        // "Udp: InDatagrams ..." once with the names, once with the counts.
        std::ifstream snmp("/proc/thread-self/net/snmp");
        while (std::getline(snmp, line)) {
            if (line.rfind("Udp: ", 0) == 0 && line.find("InDatagrams") == std::string::npos) {
                std::istringstream fields(line.substr(5));
                fields >> counts.read;
            }
        }
    });
    return counts;
}

// Wrong datagrams cost a read each and nothing more: a flood of them (far
// more than the socket queues) is gone at once, and the valid one after it
// is heard.
TEST_F(RemoteIpListenerNamespaceTest, AFloodOfWrongDatagramsHidesNoValidOne)
{
    ASSERT_TRUE(network_.make());
    NetworkHandlerThread monitor("usr0", controller().getPath());
    RemoteIpListener listener(&configurator_, &monitor, "usr0", controller().getPath());
    ASSERT_NO_FATAL_FAILURE(initAndStart(&listener, controller()));

    const Bytes mac = controllerMac();
    constexpr int kFlood = 3000;
    const SocketCounts before = listenerSocket(controller());
    sendFrom(user(), RemoteIpListener::kGroup, datagram(kSignature ^ 1, 0, mac, kStatic), kFlood);
    // The flood reached the socket (seen queued, dropped for a full queue,
    // or most of it read already), and then it is gone.
    EXPECT_TRUE(waitUntil([&] {
        const SocketCounts now = listenerSocket(controller());
        return now.queued > 0 || now.dropped > before.dropped ||
               now.read - before.read >= kFlood / 2;
    })) << "the flood never reached the listener's socket";
    EXPECT_TRUE(waitUntil([&] { return listenerSocket(controller()).queued == 0; }))
        << listenerSocket(controller()).queued << " bytes still queued";
    sendFrom(user(), RemoteIpListener::kGroup, datagram(kSignature, 0, mac, kStatic));
    const std::vector<Settings> received = applied();
    listener.stop();
    EXPECT_EQ(
        received,
        (std::vector<Settings>{settings(false, "192.168.0.50", "255.255.255.0", "192.168.0.1")}));
}

// A tool repeating itself fifty times over, each time with other settings:
// the newest of a turn is applied, at most one restart a turn, and the last
// one sent is what stays.
TEST_F(RemoteIpListenerNamespaceTest, ABurstOfValidDatagramsAppliesTheNewestOnceATurn)
{
    ASSERT_TRUE(network_.make());
    NetworkHandlerThread monitor("usr0", controller().getPath());
    RemoteIpListener listener(&configurator_, &monitor, "usr0", controller().getPath());
    ASSERT_NO_FATAL_FAILURE(initAndStart(&listener, controller()));

    const Bytes mac = controllerMac();
    constexpr uint8_t kFirst = 100;
    constexpr int kBurst = 50;
    std::vector<Bytes> burst;
    burst.reserve(kBurst);
    for (int i = 0; i < kBurst; ++i) {
        burst.push_back(datagram(
            kSignature, 0, mac,
            {192, 168, 0, static_cast<uint8_t>(kFirst + i), 255, 255, 255, 0, 0, 0, 0, 0}));
    }
    const auto span = sendEachFrom(user(), RemoteIpListener::kGroup, burst);
    const Settings last = settings(false, "192.168.0.149", "255.255.255.0", "0.0.0.0");
    EXPECT_TRUE(waitUntil([&] {
        const std::vector<Settings> so = configurator_.appliedSoFar();
        return !so.empty() && so.back() == last;
    }));
    listener.stop();
    // At most one a turn of a second: the turns the burst took to send, the
    // one it began in and the one that read its last datagram.
    const auto turns = std::chrono::ceil<std::chrono::seconds>(span).count() + 2;
    EXPECT_LE(configurator_.appliedSoFar().size(), static_cast<size_t>(turns))
        << "the burst took " << std::chrono::duration<double>(span).count() << " s";
}

// A process on the controller sending to usr0's own address: its datagram
// comes in through usr0 as if from the user network, and is dropped.
TEST_F(RemoteIpListenerNamespaceTest, ADatagramFromTheControllerItselfIsDropped)
{
    ASSERT_TRUE(network_.make());
    SyslogCollector syslog(bxr::SystemRoot::resolve("/dev/log"));
    NetworkHandlerThread monitor("usr0", controller().getPath());
    RemoteIpListener listener(&configurator_, &monitor, "usr0", controller().getPath());
    ASSERT_NO_FATAL_FAILURE(initAndStart(&listener, controller()));

    sendFrom(controller(), "192.168.0.50",
             datagram(kSignature, 0, controllerMac(),
                      {192, 168, 0, 77, 255, 255, 255, 0, 192, 168, 0, 1}));
    EXPECT_NE(syslog.waitFor("2;REMOTEIP;0x00000000;Remote IP datagram from the controller "
                             "itself (192.168.0.50) ignored (1 in a turn)"),
              "")
        << ::testing::PrintToString(syslog.lines());
    listener.stop();
    EXPECT_EQ(configurator_.appliedSoFar(), std::vector<Settings>{});
}

}  // namespace
