// A controller changes the daemon's IP settings over BX3; a configuration
// tool in the user network sets them by a datagram, and hears the
// daemon's IGMP reports.
#include "Bx3Client.h"
#include "CoreProcess.h"
#include "EventWait.h"
#include "runtime/FileDescriptor.h"
#include "runtime/NetworkNamespace.h"
#include "support/TestNetworkNamespace.h"

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kSignature = 0x5A524950;
constexpr const char* kSettings = "/etc/network.conf";

class NetworkSettingsTest : public ::testing::Test
{
protected:
    void writeSettings(const std::string& text)
    {
        std::filesystem::create_directories(core_.sandbox() + "/etc");
        std::ofstream(core_.sandbox() + kSettings) << text;
    }
    void startDaemon()
    {
        ASSERT_TRUE(core_.start());
        ASSERT_TRUE(core_.waitForPort()) << core_.output();
        client_ = std::make_unique<Bx3Client>(core_.connect());
        ASSERT_TRUE(client_->isConnected());
    }
    std::string ask(const std::string& line) { return client_->ask(line); }
    // Until the file holds the text; a miss shows what it held.
    ::testing::AssertionResult settingsBecome(const std::string& text)
    {
        return awaitValue(
            "the settings file to read " + ::testing::PrintToString(text),
            [&] { return core_.readFile(kSettings); },
            [&](const std::string& held) { return held == text; });
    }
    ::testing::AssertionResult waitForReply(const std::string& line, const std::string& expected)
    {
        return awaitValue(
            "\"" + expected + "\" to \"" + line + "\"", [&] { return ask(line); },
            [&](const std::string& got) { return got == expected; });
    }
    // Until the watcher heard the change; a miss lists what it heard.
    static ::testing::AssertionResult hears(Bx3Client& watcher, const std::string& change)
    {
        return awaitValue(
            "\"" + change + "\"",
            [&] { return watcher.notifications(watcher.notifications().size() + 1, 100); },
            [&](const Lines& heard) {
                return std::find(heard.begin(), heard.end(), change) != heard.end();
            });
    }
    Bytes usr0Mac()
    {
        Bytes mac;
        const std::string ns = "/proc/" + std::to_string(core_.pid()) + "/ns/net";
        runOnOwnThread([&] {
            if (NetworkNamespace::enter(ns.c_str()) != 0) {
                return;
            }
            FileDescriptor probe(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
            ifreq request = {};
            std::strncpy(request.ifr_name, CoreProcess::kInterface, IFNAMSIZ - 1);
            if (ioctl(probe.getRawFileDescriptor(), SIOCGIFHWADDR, &request) == 0) {
                mac.assign(request.ifr_hwaddr.sa_data, request.ifr_hwaddr.sa_data + 6);
            }
        });
        return mac;
    }
    // A datagram as the configuration tool sends it.
    static Bytes datagram(uint8_t dhcp, const Bytes& mac, const Bytes& addresses,
                          uint32_t signature = kSignature)
    {
        Bytes bytes = {static_cast<uint8_t>(signature >> 24), static_cast<uint8_t>(signature >> 16),
                       static_cast<uint8_t>(signature >> 8), static_cast<uint8_t>(signature), dhcp};
        bytes.insert(bytes.end(), mac.begin(), mac.end());
        bytes.insert(bytes.end(), addresses.begin(), addresses.end());
        unsigned int sum = 0;
        for (uint8_t byte : bytes) {
            sum += byte;
        }
        bytes.push_back(static_cast<uint8_t>(sum & 0xFF));
        return bytes;
    }
    // Each of the datagrams, `times` over, to port 37421 of the address
    // (the group unless told otherwise), from a thread of the calling one's
    // network.
    static void sendEach(const std::vector<Bytes>& datagrams, int times = 1,
                         const char* to = "230.66.88.82")
    {
        FileDescriptor sender(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_in target = {};
        target.sin_family = AF_INET;
        target.sin_port = htons(37421);
        inet_pton(AF_INET, to, &target.sin_addr);
        for (int i = 0; i < times; ++i) {
            for (const Bytes& bytes : datagrams) {
                sendto(sender.getRawFileDescriptor(), bytes.data(), bytes.size(), 0,
                       reinterpret_cast<sockaddr*>(&target), sizeof(target));
            }
        }
    }
    void sendFromUserNetwork(uint8_t dhcp, const Bytes& mac, const Bytes& addresses)
    {
        core_.userNetwork().runInside([&] { sendEach({datagram(dhcp, mac, addresses)}); });
    }
    // Runs the function on a thread of the daemon's own network.
    void runInDaemonsNetwork(const std::function<void()>& function)
    {
        const std::string ns = "/proc/" + std::to_string(core_.pid()) + "/ns/net";
        runOnOwnThread([&] {
            if (NetworkNamespace::enter(ns.c_str()) == 0) {
                function();
            }
        });
    }
    // The remote IP listener's socket as the daemon's network sees it (-1
    // for what is not found): the bytes waiting in its queue, the datagrams
    // it dropped, and the datagrams the network's sockets have read.
    struct ListenerSocket
    {
        long queued = -1;
        long dropped = -1;
        long read = -1;
    };
    ListenerSocket listenerSocket() const
    {
        const std::string net = "/proc/" + std::to_string(core_.pid()) + "/net/";
        ListenerSocket counts;
        std::ifstream in(net + "udp");
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            // "  sl  local_address rem_address   st tx_queue:rx_queue ... drops"
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues;
            if (fields >> slot >> local >> remote >> state >> queues && local.size() > 5 &&
                local.compare(local.size() - 5, 5, ":922D") == 0) {
                counts.queued = std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
                std::string last;
                for (std::string field; fields >> field;) {
                    last = field;
                }
                counts.dropped = std::stol(last);
            }
        }
        // "Udp: InDatagrams ..." once with the names, once with the counts.
        std::ifstream snmp(net + "snmp");
        while (std::getline(snmp, line)) {
            if (line.rfind("Udp: ", 0) == 0 && line.find("InDatagrams") == std::string::npos) {
                std::istringstream fields(line.substr(5));
                fields >> counts.read;
            }
        }
        return counts;
    }
    size_t networkRestarts() const
    {
        const Lines runs = core_.transactions("run ");
        return static_cast<size_t>(
            std::count(runs.begin(), runs.end(), "run /bin/systemctl restart network"));
    }

    // Until the daemon logs that it joined the group.
    ::testing::AssertionResult joinsTheGroup()
    {
        return awaitCondition("the daemon joining the tool's group", [&] {
            return core_.countLogged("Multicast group is joined", 0) +
                       core_.countLogged("multicast group is joined", 0) >
                   0;
        });
    }
    // The daemon's routing table as its network sees it: one
    // "<interface> <destination>/<mask>" a route, in the kernel's hex.
    Lines routes() const
    {
        std::ifstream in("/proc/" + std::to_string(core_.pid()) + "/net/route");
        std::string line;
        std::getline(in, line);  // the heading
        Lines found;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string interface, destination, gateway, flags, references, use, metric, mask;
            if (fields >> interface >> destination >> gateway >> flags >> references >> use >>
                metric >> mask) {
                std::string route = interface;
                route += " " + destination;
                route += "/" + mask;
                found.push_back(route);
            }
        }
        return found;
    }
    static bool hasDefaultRoute(const Lines& table)
    {
        const std::string any = " 00000000/00000000";
        return std::any_of(table.begin(), table.end(), [&](const std::string& route) {
            return route.size() > any.size() &&
                   route.compare(route.size() - any.size(), any.size(), any) == 0;
        });
    }

    CoreProcess core_;
    std::unique_ptr<Bx3Client> client_;
};

// A user network without a router: usr0 has its static address and its
// subnet's route, no default route. The daemon joins the tool's group on
// usr0 itself (a join on "any" would find no route for the group, fail
// with "No such device" and never be tried again, as no further address or
// link report comes), applies the tool's datagram and says who sent it.
TEST_F(NetworkSettingsTest, AToolChangesTheSettingsOfAControllerWithoutADefaultRoute)
{
    writeSettings("DHCP=OFF\nIPADDR=192.168.0.50\nNETMASK=255.255.255.0\nGATEWAY=0.0.0.0\n");
    // The first start lays out the sandbox's network service; the next one
    // runs it before the daemon, as the device's boot does.
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    client_.reset();
    ASSERT_EQ(core_.terminate(), 0) << core_.output();
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    EXPECT_TRUE(waitForReply("GET /MANAGEMENT/NETWORK.IpAddress",
                             "pr /MANAGEMENT/NETWORK.IpAddress=192.168.0.50"));
    const Lines before = routes();
    EXPECT_NE(std::find(before.begin(), before.end(), "usr0 0000A8C0/00FFFFFF"), before.end())
        << ::testing::PrintToString(before);
    EXPECT_FALSE(hasDefaultRoute(before)) << ::testing::PrintToString(before);
    ASSERT_TRUE(joinsTheGroup());

    const Bytes mac = usr0Mac();
    ASSERT_EQ(mac.size(), 6u);
    sendFromUserNetwork(0, mac, {192, 168, 0, 60, 255, 255, 255, 0, 0, 0, 0, 0});
    EXPECT_TRUE(
        settingsBecome("DHCP=OFF\nIPADDR=192.168.0.60\nNETMASK=255.255.255.0\nGATEWAY=0.0.0.0\n"));
    EXPECT_TRUE(core_.awaitLogged(
        "1;REMOTEIP;0x00000000;Network settings from 192.168.0.1 applied (static address "
        "192.168.0.60, netmask 255.255.255.0, gateway 0.0.0.0), network service restarted"));
    EXPECT_TRUE(waitForReply("GET /MANAGEMENT/NETWORK.IpAddress",
                             "pr /MANAGEMENT/NETWORK.IpAddress=192.168.0.60"));
    const Lines after = routes();
    EXPECT_FALSE(hasDefaultRoute(after)) << ::testing::PrintToString(after);
}

TEST_F(NetworkSettingsTest, TheNodeShowsTheFileAndBootFailsWithoutIt)
{
    writeSettings("DHCP=ON\nIPADDR=10.0.0.5\nNETMASK=255.0.0.0\nGATEWAY=10.0.0.1\n");
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    EXPECT_EQ(ask("GET /MANAGEMENT/NETWORK.DhcpEnabled"),
              "pw /MANAGEMENT/NETWORK.DhcpEnabled=true");
    EXPECT_EQ(ask("GET /MANAGEMENT/NETWORK.StaticIpAddress"),
              "pw /MANAGEMENT/NETWORK.StaticIpAddress=10.0.0.5");
    EXPECT_EQ(ask("GET /MANAGEMENT/NETWORK.StaticNetworkMask"),
              "pw /MANAGEMENT/NETWORK.StaticNetworkMask=255.0.0.0");
    EXPECT_EQ(ask("GET /MANAGEMENT/NETWORK.StaticGatewayAddress"),
              "pw /MANAGEMENT/NETWORK.StaticGatewayAddress=10.0.0.1");
    EXPECT_EQ(ask("GET /MANAGEMENT/NETWORK.IpAddress"), "pr /MANAGEMENT/NETWORK.IpAddress=0.0.0.0");

    // Without the file, applying makes none and fails.
    std::remove((core_.sandbox() + kSettings).c_str());
    EXPECT_EQ(ask("CALL /MANAGEMENT/NETWORK:applySettings()"),
              "mE /MANAGEMENT/NETWORK:applySettings %E010: Internal error");
    EXPECT_FALSE(std::filesystem::exists(core_.sandbox() + kSettings));

    // A settings file that cannot be read is a boot failure.
    client_.reset();
    ASSERT_EQ(core_.terminate(), 0);
    std::filesystem::create_directories(core_.sandbox() + kSettings);
    ASSERT_TRUE(core_.start());
    // The boot failure is not an exit status.
    EXPECT_EQ(core_.waitForExit(CoreProcess::kStartPatienceMs), 0);
    // The line names the file and the reason.
    EXPECT_TRUE(core_.awaitLoggedTimes(
        "4;SW;0x00000000;BOOT: Failed to init NetworkNode: /etc/network.conf: Is a directory", 1));
    EXPECT_FALSE(core_.connect()->isConnected());
}

TEST_F(NetworkSettingsTest, AControllerAppliesSettingsAndAToolInTheUserNetworkChangesThem)
{
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    EXPECT_EQ(ask("SET /MANAGEMENT/NETWORK.StaticNetworkMask=255.255.0.255"),
              "pE /MANAGEMENT/NETWORK.StaticNetworkMask %E004: Invalid value");
    EXPECT_EQ(ask("SET /MANAGEMENT/NETWORK.StaticIpAddress=192.168.1.300"),
              "pE /MANAGEMENT/NETWORK.StaticIpAddress %E004: Invalid value");
    EXPECT_EQ(ask("SET /MANAGEMENT/NETWORK.IpAddress=1.2.3.4"),
              "pE /MANAGEMENT/NETWORK.IpAddress %E007: Access denied");

    Bx3Client watcher(core_.connect());
    ASSERT_EQ(watcher.ask("OPEN /MANAGEMENT/NETWORK"), "o- /MANAGEMENT/NETWORK");
    EXPECT_EQ(ask("SET /MANAGEMENT/NETWORK.DhcpEnabled=false"),
              "pw /MANAGEMENT/NETWORK.DhcpEnabled=false");
    EXPECT_EQ(ask("SET /MANAGEMENT/NETWORK.StaticIpAddress=192.168.0.50"),
              "pw /MANAGEMENT/NETWORK.StaticIpAddress=192.168.0.50");
    EXPECT_EQ(ask("SET /MANAGEMENT/NETWORK.StaticNetworkMask=255.255.255.0"),
              "pw /MANAGEMENT/NETWORK.StaticNetworkMask=255.255.255.0");
    EXPECT_EQ(ask("SET /MANAGEMENT/NETWORK.StaticGatewayAddress=192.168.0.1"),
              "pw /MANAGEMENT/NETWORK.StaticGatewayAddress=192.168.0.1");
    EXPECT_EQ(ask("CALL /MANAGEMENT/NETWORK:applySettings()"),
              "mO /MANAGEMENT/NETWORK:applySettings=");
    EXPECT_EQ(core_.readFile(kSettings),
              "DHCP=OFF\nIPADDR=192.168.0.50\nNETMASK=255.255.255.0\nGATEWAY=192.168.0.1\n");
    EXPECT_TRUE(awaitCondition("the network's restart", [&] {
        const Lines runs = core_.transactions("run ");
        return std::find(runs.begin(), runs.end(), "run /bin/systemctl restart network") !=
               runs.end();
    }));
    EXPECT_TRUE(hears(watcher, "CHG /MANAGEMENT/NETWORK.IpAddress=192.168.0.50"));
    EXPECT_TRUE(hears(watcher, "CHG /MANAGEMENT/NETWORK.NetworkMask=255.255.255.0"));
    EXPECT_TRUE(hears(watcher, "CHG /MANAGEMENT/NETWORK.GatewayAddress=192.168.0.1"));

    // The tool: a datagram that is not for this controller changes nothing,
    // the right one rewrites the file and the interface follows. The daemon
    // hears the group once it joined it: at its start, or at the
    // interface's first address.
    EXPECT_TRUE(joinsTheGroup());
    const Bytes mac = usr0Mac();
    ASSERT_EQ(mac.size(), 6u);
    Bytes otherMac = mac;
    otherMac[5] = static_cast<uint8_t>(otherMac[5] ^ 1);
    sendFromUserNetwork(0, otherMac, {192, 168, 0, 70, 255, 255, 255, 0, 192, 168, 0, 1});
    sendFromUserNetwork(0, mac, {192, 168, 0, 60, 255, 255, 0, 0, 192, 168, 0, 1});
    EXPECT_TRUE(settingsBecome(
        "DHCP=OFF\nIPADDR=192.168.0.60\nNETMASK=255.255.0.0\nGATEWAY=192.168.0.1\n"));
    EXPECT_TRUE(waitForReply("GET /MANAGEMENT/NETWORK.IpAddress",
                             "pr /MANAGEMENT/NETWORK.IpAddress=192.168.0.60"));
    EXPECT_EQ(ask("GET /MANAGEMENT/NETWORK.NetworkMask"),
              "pr /MANAGEMENT/NETWORK.NetworkMask=255.255.0.0");

    // The daemon keeps announcing the group to the user network.
    int fd = -1;
    core_.userNetwork().runInside([&] {
        fd = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
        sockaddr_ll link = {};
        link.sll_family = AF_PACKET;
        link.sll_protocol = htons(ETH_P_IP);
        link.sll_ifindex = static_cast<int>(if_nametoindex("usr0-peer"));
        if (bind(fd, reinterpret_cast<sockaddr*>(&link), sizeof(link)) != 0) {
            close(fd);
            fd = -1;  // a capture on every interface would see other traffic
        }
    });
    ASSERT_GE(fd, 0) << "no capture on usr0-peer";
    FileDescriptor capture(fd);
    int reports = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kEventPatienceMs);
    while (reports < 2 && Clock::now() < deadline) {
        pollfd wait = {capture.getRawFileDescriptor(), POLLIN, 0};
        if (poll(&wait, 1, 1000) != 1) {
            continue;
        }
        uint8_t packet[64] = {};
        if (recv(capture.getRawFileDescriptor(), packet, sizeof(packet), 0) == 32 &&
            packet[24] == 0x16) {
            EXPECT_EQ(Bytes(packet, packet + 4), (Bytes{0x46, 0x00, 0x00, 0x20}));
            EXPECT_EQ(packet[8], 1);
            EXPECT_EQ(packet[9], 2);
            EXPECT_EQ(Bytes(packet + 20, packet + 32), (Bytes{0x94, 0x04, 0x00, 0x00, 0x16, 0x00,
                                                              0xAB, 0x6A, 0xE6, 0x42, 0x58, 0x52}));
            ++reports;
        }
    }
    EXPECT_EQ(reports, 2) << "IGMP reports for the group heard on usr0-peer within "
                          << kEventPatienceMs << " ms";

    // The short form turns DHCP on and keeps the static values.
    sendFromUserNetwork(1, mac, {});
    EXPECT_TRUE(
        settingsBecome("DHCP=ON\nIPADDR=192.168.0.60\nNETMASK=255.255.0.0\nGATEWAY=192.168.0.1\n"));
    EXPECT_TRUE(waitForReply("GET /MANAGEMENT/NETWORK.IpAddress",
                             "pr /MANAGEMENT/NETWORK.IpAddress=0.0.0.0"));
}

// What leaves the controller off its user network is refused by the apply
// (the SETs take such values, as they always did): nothing is written and
// the network is not restarted. An apply whose restart fails goes back to
// the settings in force, and the controller has its address again.
TEST_F(NetworkSettingsTest, AnApplyNeverLeavesTheUserNetworkWithoutTheController)
{
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    for (const char* line : {"SET /MANAGEMENT/NETWORK.DhcpEnabled=false",
                             "SET /MANAGEMENT/NETWORK.StaticIpAddress=192.168.0.50",
                             "SET /MANAGEMENT/NETWORK.StaticNetworkMask=255.255.255.0",
                             "SET /MANAGEMENT/NETWORK.StaticGatewayAddress=192.168.0.1"}) {
        ASSERT_EQ(ask(line).compare(0, 3, "pw "), 0) << line;
    }
    ASSERT_EQ(ask("CALL /MANAGEMENT/NETWORK:applySettings()"),
              "mO /MANAGEMENT/NETWORK:applySettings=");
    const std::string inForce =
        "DHCP=OFF\nIPADDR=192.168.0.50\nNETMASK=255.255.255.0\nGATEWAY=192.168.0.1\n";
    ASSERT_EQ(core_.readFile(kSettings), inForce);
    ASSERT_TRUE(waitForReply("GET /MANAGEMENT/NETWORK.IpAddress",
                             "pr /MANAGEMENT/NETWORK.IpAddress=192.168.0.50"));
    const size_t restarts = networkRestarts();

    const struct
    {
        const char* address;
        const char* netmask;
    } refused[] = {
        {"255.255.255.255", "255.255.255.0"},
        {"224.0.0.1", "255.255.255.0"},
        {"127.0.0.5", "255.0.0.0"},
        {"192.168.0.7", "0.0.0.0"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.address) + "/" + c.netmask);
        EXPECT_EQ(ask(std::string("SET /MANAGEMENT/NETWORK.StaticIpAddress=") + c.address),
                  std::string("pw /MANAGEMENT/NETWORK.StaticIpAddress=") + c.address);
        EXPECT_EQ(ask(std::string("SET /MANAGEMENT/NETWORK.StaticNetworkMask=") + c.netmask),
                  std::string("pw /MANAGEMENT/NETWORK.StaticNetworkMask=") + c.netmask);
        EXPECT_EQ(ask("CALL /MANAGEMENT/NETWORK:applySettings()"),
                  "mE /MANAGEMENT/NETWORK:applySettings %E004: Invalid value");
        EXPECT_EQ(core_.readFile(kSettings), inForce);
    }
    EXPECT_TRUE(
        core_.awaitLogged("3;IP;0x00000000;Network settings not applied: the netmask "
                          "0.0.0.0 leaves no subnet"));
    EXPECT_EQ(networkRestarts(), restarts);
    EXPECT_EQ(ask("GET /MANAGEMENT/NETWORK.IpAddress"),
              "pr /MANAGEMENT/NETWORK.IpAddress=192.168.0.50");

    // A network service that takes usr0's address and then fails, for one
    // address only.
    const std::string service = core_.sandbox() + "/sim/network-service";
    std::filesystem::rename(service, service + ".real");
    std::ofstream(service) << "grep -q '^IPADDR=192.168.0.99$' '" << core_.sandbox() << kSettings
                           << "' || exec /bin/sh '" << service << ".real'\n"
                           << "/sbin/ip -4 addr flush dev usr0\nexit 1\n";
    ASSERT_EQ(ask("SET /MANAGEMENT/NETWORK.StaticIpAddress=192.168.0.99"),
              "pw /MANAGEMENT/NETWORK.StaticIpAddress=192.168.0.99");
    ASSERT_EQ(ask("SET /MANAGEMENT/NETWORK.StaticNetworkMask=255.255.255.0"),
              "pw /MANAGEMENT/NETWORK.StaticNetworkMask=255.255.255.0");
    EXPECT_EQ(ask("CALL /MANAGEMENT/NETWORK:applySettings()"),
              "mE /MANAGEMENT/NETWORK:applySettings %E010: Internal error");
    EXPECT_EQ(core_.readFile(kSettings), inForce);
    EXPECT_EQ(networkRestarts(), restarts + 2);
    EXPECT_EQ(ask("GET /MANAGEMENT/NETWORK.StaticIpAddress"),
              "pw /MANAGEMENT/NETWORK.StaticIpAddress=192.168.0.50");
    EXPECT_TRUE(waitForReply("GET /MANAGEMENT/NETWORK.IpAddress",
                             "pr /MANAGEMENT/NETWORK.IpAddress=192.168.0.50"));
    const Lines table = routes();
    EXPECT_TRUE(hasDefaultRoute(table)) << ::testing::PrintToString(table);
}

// The tool's datagrams as an attacker on the user network, or a process on
// the controller, might send them: a flood of wrong ones blinds nothing, a
// burst of right ones restarts the network once a turn, loopback is no
// address to take and the controller itself is no sender.
TEST_F(NetworkSettingsTest, TheRemoteIpListenerCannotBeBlindedLoopedOrTurnedOnItself)
{
    writeSettings("DHCP=OFF\nIPADDR=192.168.0.50\nNETMASK=255.255.255.0\nGATEWAY=0.0.0.0\n");
    ASSERT_NO_FATAL_FAILURE(startDaemon());
    ASSERT_TRUE(joinsTheGroup());
    const Bytes mac = usr0Mac();
    ASSERT_EQ(mac.size(), 6u);

    // Far more than the socket queues, none with the signature.
    const Bytes wrong =
        datagram(0, mac, {192, 168, 0, 66, 255, 255, 255, 0, 0, 0, 0, 0}, kSignature ^ 0x01000000);
    constexpr int kFlood = 3000;
    const ListenerSocket unflooded = listenerSocket();
    core_.userNetwork().runInside([&] { sendEach({wrong}, kFlood); });
    // The flood reached the socket (seen queued, dropped for a full queue, or
    // most of it read already), and then it is gone.
    EXPECT_TRUE(awaitCondition("the flood in the listener's socket", [&] {
        const ListenerSocket now = listenerSocket();
        return now.queued > 0 || now.dropped > unflooded.dropped ||
               now.read - unflooded.read >= kFlood / 2;
    }));
    EXPECT_TRUE(awaitCondition("the listener's queue read empty",
                               [&] { return listenerSocket().queued == 0; }))
        << listenerSocket().queued << " bytes";
    sendFromUserNetwork(0, mac, {192, 168, 0, 60, 255, 255, 255, 0, 0, 0, 0, 0});
    EXPECT_TRUE(
        settingsBecome("DHCP=OFF\nIPADDR=192.168.0.60\nNETMASK=255.255.255.0\nGATEWAY=0.0.0.0\n"));

    // Fifty others, each different, at once: the last one stays.
    const size_t before = networkRestarts();
    std::vector<Bytes> burst;
    for (uint8_t host = 100; host < 150; ++host) {
        burst.push_back(datagram(0, mac, {192, 168, 0, host, 255, 255, 255, 0, 0, 0, 0, 0}));
    }
    std::chrono::steady_clock::duration span{};
    core_.userNetwork().runInside([&] {
        const auto start = std::chrono::steady_clock::now();
        sendEach(burst);
        span = std::chrono::steady_clock::now() - start;
    });
    EXPECT_TRUE(
        settingsBecome("DHCP=OFF\nIPADDR=192.168.0.149\nNETMASK=255.255.255.0\nGATEWAY=0.0.0.0\n"));
    // A turn a second: the turns the burst took to send, the one it began in
    // and the one that read its last datagram.
    const auto turns = std::chrono::ceil<std::chrono::seconds>(span).count() + 2;
    EXPECT_LE(networkRestarts() - before, static_cast<size_t>(turns))
        << "the burst took " << std::chrono::duration<double>(span).count() << " s";
    EXPECT_TRUE(waitForReply("GET /MANAGEMENT/NETWORK.IpAddress",
                             "pr /MANAGEMENT/NETWORK.IpAddress=192.168.0.149"));

    // Loopback as the address: refused, whoever sends it.
    sendFromUserNetwork(0, mac, {127, 0, 0, 5, 255, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(
        core_.awaitLogged("3;REMOTEIP;0x00000000;Received addresses are not valid: the "
                          "address 127.0.0.5 is no host's (1 in a turn)"));
    // Sent on the controller to usr0's own address, with settings that are
    // right in themselves.
    runInDaemonsNetwork([&] {
        sendEach({datagram(0, mac, {192, 168, 0, 77, 255, 255, 255, 0, 0, 0, 0, 0})}, 1,
                 "192.168.0.149");
    });
    EXPECT_TRUE(
        core_.awaitLogged("2;REMOTEIP;0x00000000;Remote IP datagram from the controller "
                          "itself (192.168.0.149) ignored (1 in a turn)"));
    EXPECT_EQ(core_.readFile(kSettings),
              "DHCP=OFF\nIPADDR=192.168.0.149\nNETMASK=255.255.255.0\nGATEWAY=0.0.0.0\n");
    EXPECT_EQ(ask("GET /MANAGEMENT/NETWORK.IpAddress"),
              "pr /MANAGEMENT/NETWORK.IpAddress=192.168.0.149");
}

}  // namespace
