/*
 * Checks how NetworkHandlerThread turns rtnetlink messages into status reports. Most tests build a
 * message byte by byte and hand it straight to handleMessage() on the test's own thread, so no
 * socket or kernel state is involved and the reports can be read right after delivery. The last
 * test starts the real thread in a network namespace, changes the interface with the ip command
 * and waits for each report. In both cases a RecordingHandler keeps the reports as text, in the
 * order they came.
 */
#include "network/NetworkHandlerThread.h"

#include "support/TestNetworkNamespace.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Status = NetworkHandlerThread::NetworkStatus;

// One rtnetlink message: header, family header, attributes.
class Message
{
public:
    // Starts with zeroed room for the netlink header, which is 16 bytes, and puts the family
    // header behind it. The total length is not known yet and is set in deliverTo().
    template <typename Header>
    Message(unsigned short type, const Header& header) : bytes_(NLMSG_HDRLEN)
    {
        append(&header, sizeof(header));
        setType(type);
    }
    Message& attribute(unsigned short type, const void* value, unsigned short length)
    {
        rtattr attribute;
        attribute.rta_type = type;
        // The length covers the attribute header and the value but not the padding. The label
        // "usr0" is 5 bytes with its terminator, so rta_len is 4 + 5 = 9, while append() makes the
        // attribute take up 12 bytes.
        attribute.rta_len = static_cast<unsigned short>(RTA_LENGTH(length));
        append(&attribute, sizeof(attribute));
        append(value, length);
        return *this;
    }
    Message& text(unsigned short type, const char* value)
    {
        return attribute(type, value, static_cast<unsigned short>(std::strlen(value) + 1));
    }
    Message& address(unsigned short type, const char* dotted)
    {
        // rtnetlink carries IPv4 addresses in network byte order, so the word is copied as it is.
        const unsigned int word = IpV4Address(dotted).getAddressInNetworkOrder();
        return attribute(type, &word, sizeof(word));
    }
    // Call it after the last attribute, as the length is taken from the bytes gathered so far. For
    // an address message labelled "usr0" that is 16 + 8 + 8 + 12 = 44 bytes, of which
    // handleMessage() gets 28 as payload.
    void deliverTo(NetworkHandlerThread& monitor)
    {
        nlmsghdr* header = reinterpret_cast<nlmsghdr*>(bytes_.data());
        header->nlmsg_len = static_cast<unsigned int>(bytes_.size());
        monitor.handleMessage(header, bytes_.data() + NLMSG_HDRLEN,
                              static_cast<unsigned>(bytes_.size() - NLMSG_HDRLEN));
    }

private:
    void setType(unsigned short type)
    {
        reinterpret_cast<nlmsghdr*>(bytes_.data())->nlmsg_type = type;
    }
    // Padding with zeros up to a multiple of four keeps the next attribute where the RTA macros
    // look for it.
    void append(const void* data, size_t length)
    {
        const unsigned char* at = static_cast<const unsigned char*>(data);
        bytes_.insert(bytes_.end(), at, at + length);
        bytes_.resize(NLMSG_ALIGN(bytes_.size()));
    }
    std::vector<unsigned char> bytes_;
};

// The interface index stays zero, so the label is all that tells one interface from another here.
Message addressMessage(unsigned short type, const char* address, unsigned char prefix,
                       const char* label = "usr0")
{
    ifaddrmsg header = {};
    header.ifa_family = AF_INET;
    header.ifa_prefixlen = prefix;
    Message message(type, header);
    message.address(IFA_LOCAL, address).text(IFA_LABEL, label);
    return message;
}

// A destination length of 0 makes it the default route. With any other prefix the message carries
// no destination address, only the length.
Message routeMessage(unsigned short type, unsigned char prefix, const char* gateway)
{
    rtmsg header = {};
    header.rtm_family = AF_INET;
    header.rtm_dst_len = prefix;
    Message message(type, header);
    message.address(RTA_GATEWAY, gateway);
    return message;
}

// The operational state is a one-byte attribute, unlike the addresses.
Message linkMessage(const char* name, unsigned char operState)
{
    ifinfomsg header = {};
    Message message(RTM_NEWLINK, header);
    message.text(IFLA_IFNAME, name).attribute(IFLA_OPERSTATE, &operState, 1);
    return message;
}

// A monitor whose link answers as a gigabit full-duplex link.
class TestMonitor : public NetworkHandlerThread
{
public:
    TestMonitor() : NetworkHandlerThread("usr0", nullptr) {}

protected:
    // Answers in place of a real interface, so that "1000 full" in a report shows the link was
    // queried.
    bool queryLink(InterfaceStatus* status) override
    {
        status->speed = 1000;
        status->fullDuplex = true;
        return true;
    }
};

// The lock is for the namespace test, where the monitor reports from its thread while the test
// reads. networkReports() returns a copy for the same reason.
class RecordingHandler : public NetworkHandlerThread::ChangeHandlerInterface
{
public:
    void handleNetworkStatusChange(const Status* status) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        networks.push_back(status->address.getAsString() + "/" + status->netmask.getAsString() +
                           " via " + status->gateway.getAsString());
    }
    void handleInterfaceStatusChange(const NetworkHandlerThread::InterfaceStatus* status) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        interfaces.push_back(std::to_string(status->speed) +
                             (status->fullDuplex ? " full" : " half"));
    }
    std::vector<std::string> networkReports()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return networks;
    }

    std::mutex mutex;
    std::vector<std::string> networks;
    std::vector<std::string> interfaces;
};

using Lines = std::vector<std::string>;

class NetworkHandlerThreadTest : public ::testing::Test
{
protected:
    NetworkHandlerThreadTest() { monitor_.addChangeHandler(&handler_); }

    TestMonitor monitor_;
    RecordingHandler handler_;
};

TEST_F(NetworkHandlerThreadTest, TheAddressThatIsNotLinkLocalWinsWhateverTheOrder)
{
    addressMessage(RTM_NEWADDR, "169.254.7.8", 16).deliverTo(monitor_);
    addressMessage(RTM_NEWADDR, "192.168.0.100", 24).deliverTo(monitor_);
    // A second monitor gets the same two addresses in reverse order and reports to the same
    // handler. Its link-local address changes nothing, so four messages give three reports.
    TestMonitor other;
    other.addChangeHandler(&handler_);
    addressMessage(RTM_NEWADDR, "192.168.0.100", 24).deliverTo(other);
    addressMessage(RTM_NEWADDR, "169.254.7.8", 16).deliverTo(other);
    EXPECT_EQ(handler_.networks, (Lines{"169.254.7.8/255.255.0.0 via 0.0.0.0",
                                        "192.168.0.100/255.255.255.0 via 0.0.0.0",
                                        "192.168.0.100/255.255.255.0 via 0.0.0.0"}));
}

TEST_F(NetworkHandlerThreadTest, DeletingTheLastAddressReportsZeroAndOtherInterfacesAreIgnored)
{
    // The label is usr1, so this address must not appear among the reports.
    addressMessage(RTM_NEWADDR, "10.1.2.3", 8, "usr1").deliverTo(monitor_);
    addressMessage(RTM_NEWADDR, "169.254.7.8", 16).deliverTo(monitor_);
    addressMessage(RTM_DELADDR, "169.254.7.8", 16).deliverTo(monitor_);
    EXPECT_EQ(handler_.networks,
              (Lines{"169.254.7.8/255.255.0.0 via 0.0.0.0", "0.0.0.0/0.0.0.0 via 0.0.0.0"}));
}

TEST_F(NetworkHandlerThreadTest, OnlyTheDefaultRouteThroughTheGatewayChangesIt)
{
    routeMessage(RTM_NEWROUTE, 8, "10.0.0.1").deliverTo(monitor_);
    routeMessage(RTM_NEWROUTE, 0, "192.168.0.1").deliverTo(monitor_);
    routeMessage(RTM_NEWROUTE, 0, "192.168.0.1").deliverTo(monitor_);
    routeMessage(RTM_DELROUTE, 8, "10.0.0.1").deliverTo(monitor_);
    routeMessage(RTM_DELROUTE, 0, "192.168.0.9").deliverTo(monitor_);
    EXPECT_EQ(monitor_.getNetworkStatus().gateway.getAsString(), "192.168.0.1");
    routeMessage(RTM_DELROUTE, 0, "192.168.0.1").deliverTo(monitor_);
    EXPECT_EQ(handler_.networks,
              (Lines{"0.0.0.0/0.0.0.0 via 192.168.0.1", "0.0.0.0/0.0.0.0 via 0.0.0.0"}));
}

TEST_F(NetworkHandlerThreadTest, TheLinkOfOurInterfaceSetsTheSpeedAndEveryLinkCallsTheHandlers)
{
    // The handler is called for this link too, but with the unchanged status, hence the first "0
    // half".
    linkMessage("usr1", 6).deliverTo(monitor_);
    EXPECT_FALSE(monitor_.isLinkUp());
    linkMessage("usr0", 6).deliverTo(monitor_);
    EXPECT_TRUE(monitor_.isLinkUp());
    // State 5 counts as up just as 6 does, while 2 below takes the link down and resets the speed.
    linkMessage("usr0", 5).deliverTo(monitor_);
    EXPECT_TRUE(monitor_.isLinkUp());
    linkMessage("usr0", 2).deliverTo(monitor_);
    EXPECT_FALSE(monitor_.isLinkUp());
    EXPECT_EQ(handler_.interfaces, (Lines{"0 half", "1000 full", "1000 full", "0 half"}));
}

TEST_F(NetworkHandlerThreadTest, OnlyTheThreeDumpRequestsAreSent)
{
    EXPECT_EQ(monitor_.sendQuery(RTM_GETNEIGH), -1);
}

// The real thread in a namespace of the test's own: the dumps report what
// the interface already has, notifications what changes later.
TEST(NetworkHandlerThreadNamespaceTest, FollowsTheInterfaceThroughRtnetlink)
{
    TestNetworkNamespace ns;
    ASSERT_TRUE(ns.isReady());
    const auto ip = [&](const std::string& arguments) {
        // Stays -1 if the command never ran, so that counts as a failure too.
        int status = -1;
        ns.runInside([&] { status = std::system(("ip " + arguments + " 2>/dev/null").c_str()); });
        return status == 0;
    };
    // Falls back to a dummy interface where a veth pair can't be made.
    ASSERT_TRUE(ip("link add usr0 type veth peer name usr0-peer") ||
                ip("link add usr0 type dummy"));
    // The interface has to be up before a route through it can be added further down.
    ASSERT_TRUE(ip("link set usr0 up"));
    // Set before the monitor starts, so the first report can only come from the dump.
    ASSERT_TRUE(ip("addr add 169.254.7.8/16 dev usr0"));

    NetworkHandlerThread monitor("usr0", ns.getPath());
    RecordingHandler handler;
    monitor.addChangeHandler(&handler);
    int started = -1;
    runOnOwnThread([&] { started = monitor.start(); });
    ASSERT_EQ(started, 0);

    // Until the last report is that one; a miss gives the reports.
    const auto waitFor = [&](const std::string& report) -> ::testing::AssertionResult {
        Lines reports;
        if (waitUntil([&] {
                reports = handler.networkReports();
                // Only the newest report counts, so an earlier one with the same text doesn't end
                // the wait while a later one is last.
                return !reports.empty() && reports.back() == report;
            })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "no report " << report << "; the reports: " << ::testing::PrintToString(reports);
    };
    EXPECT_TRUE(waitFor("169.254.7.8/255.255.0.0 via 0.0.0.0"));
    ASSERT_TRUE(ip("addr add 192.168.0.100/24 dev usr0"));
    EXPECT_TRUE(waitFor("192.168.0.100/255.255.255.0 via 0.0.0.0"));
    ASSERT_TRUE(ip("route add default via 192.168.0.1"));
    EXPECT_TRUE(waitFor("192.168.0.100/255.255.255.0 via 192.168.0.1"));
    // A route that isn't the default one is added and deleted without a report; the count at the
    // end would show one.
    ASSERT_TRUE(ip("route add 10.0.0.0/8 via 192.168.0.2"));
    ASSERT_TRUE(ip("route del 10.0.0.0/8"));
    // The report this leads to has the same text as the second one. The wait for the gateway's
    // report above is what makes sure a new one is seen.
    ASSERT_TRUE(ip("route del default"));
    EXPECT_TRUE(waitFor("192.168.0.100/255.255.255.0 via 0.0.0.0"));
    EXPECT_EQ(handler.networkReports().size(), 4u);
    // The handler is declared after the monitor and so is destroyed first; the thread has to end
    // before that.
    EXPECT_EQ(monitor.stop(), 0);
}

}  // namespace
