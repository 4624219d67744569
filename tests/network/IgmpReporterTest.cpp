/*
 * Checks IGMP membership reports, first as bytes and then on a link. The byte tests compare what
 * buildReport() returns with the expected parts and run calculateChecksum() over header and
 * payload separately. The last test sends a report from one network namespace and captures it in
 * another.
 */
#include "network/IgmpReporter.h"

#include "NetworkFixtures.h"
#include "runtime/FileDescriptor.h"
#include "support/TestNetworkNamespace.h"
#include "support/WaitTimeout.h"

#include <gtest/gtest.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// In bytes the address is E6 42 58 52, the four that end both reports below.
const IpV4Address kGroup(230, 66, 88, 82);

TEST(IgmpReporterTest, AVersion2ReportIs32BytesToTheGroupWithRouterAlert)
{
    const Bytes packet = IgmpReporter::buildReport(IgmpReporter::Version2, kGroup, 0x1234);
    // The low half of 0x46 is the IPv4 header length in words of 4 bytes: 6 * 4 = 24, which is why
    // the payload starts at byte 24. 0x0020 is the total of 32, and 0x1234 the number passed in.
    const Bytes header = {0x46, 0x00, 0x00, 0x20, 0x12, 0x34, 0x00, 0x00, 0x01, 0x02};
    ASSERT_EQ(packet.size(), 32u);
    EXPECT_EQ(Bytes(packet.begin(), packet.begin() + 10), header);
    // Bytes 10 and 11, the header checksum, are skipped here and covered by the sum over the
    // header below.
    EXPECT_EQ(Bytes(packet.begin() + 12, packet.begin() + 24),
              (Bytes{0, 0, 0, 0, 0xE6, 0x42, 0x58, 0x52, 0x94, 0x04, 0x00, 0x00}));
    // The checksum by hand: 1600 + E642 + 5852 = 15494, folded 5495, complement AB6A.
    EXPECT_EQ(Bytes(packet.begin() + 24, packet.end()),
              (Bytes{0x16, 0x00, 0xAB, 0x6A, 0xE6, 0x42, 0x58, 0x52}));
    // A checksum over data holding its own checksum comes out 0.
    EXPECT_EQ(IgmpReporter::calculateChecksum(packet.data(), 24), 0);
    EXPECT_EQ(IgmpReporter::calculateChecksum(packet.data() + 24, 8), 0);
}

TEST(IgmpReporterTest, AVersion3ReportIs40BytesToTheRoutersWithOneJoinRecord)
{
    const Bytes packet = IgmpReporter::buildReport(IgmpReporter::Version3, kGroup, 7);
    ASSERT_EQ(packet.size(), 40u);
    EXPECT_EQ(packet[3], 40);
    // The destination is the routers' address here, so the group itself travels in the record at
    // the end.
    EXPECT_EQ(Bytes(packet.begin() + 16, packet.begin() + 20), (Bytes{224, 0, 0, 22}));
    EXPECT_EQ(packet[24], 0x22);
    EXPECT_EQ(Bytes(packet.begin() + 28, packet.end()),
              (Bytes{0, 0, 0, 1, 4, 0, 0, 0, 0xE6, 0x42, 0x58, 0x52}));
    EXPECT_EQ(IgmpReporter::calculateChecksum(packet.data(), 24), 0);
    EXPECT_EQ(IgmpReporter::calculateChecksum(packet.data() + 24, 16), 0);
}

TEST(IgmpReporterTest, AnOddByteCountsAsAWordPaddedWithZero)
{
    const uint8_t odd[] = {0x01, 0x02, 0x03};
    const uint8_t even[] = {0x01, 0x02, 0x03, 0x00};
    // Both sums are 0102 + 0300 = 0402 before the complement.
    EXPECT_EQ(IgmpReporter::calculateChecksum(odd, sizeof(odd)),
              IgmpReporter::calculateChecksum(even, sizeof(even)));
    // Carries fold back: FFFF + 0001 is 0001 after the fold.
    const uint8_t carry[] = {0xFF, 0xFF, 0x00, 0x01};
    uint16_t expected;
    const uint8_t complement[] = {0xFF, 0xFE};
    // Copied from bytes, since the result is compared in the order it has in a packet; the test
    // then holds on either byte order.
    std::memcpy(&expected, complement, sizeof(expected));
    EXPECT_EQ(IgmpReporter::calculateChecksum(carry, sizeof(carry)), expected);
}

// The report leaves the controller's namespace on its interface and
// arrives whole in the user network.
TEST(IgmpReporterTest, TheUserNetworkReceivesTheReport)
{
    network_test::UserNetworkPair network;
    ASSERT_TRUE(network.make());
    const TestNetworkNamespace& controller = network.controller;
    const TestNetworkNamespace& user = network.user;

    // The IPv4 packets as they arrive on the peer's end of the link.
    int fd = -1;
    user.runInside([&] {
        // A socket stays in the namespace it was created in, so it is opened inside the user's and
        // read from outside. It exists before the report is sent, so the packet cannot be missed.
        // SOCK_DGRAM strips the link header: byte 0 received is the first of the IP header.
        fd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
        sockaddr_ll link = {};
        link.sll_family = AF_PACKET;
        link.sll_protocol = htons(ETH_P_IP);
        link.sll_ifindex = static_cast<int>(if_nametoindex("usr0-peer"));
        if (bind(fd, reinterpret_cast<sockaddr*>(&link), sizeof(link)) != 0) {
            close(fd);
            fd = -1;
        }
    });
    FileDescriptor capture(fd);
    ASSERT_TRUE(capture.isValid());

    IgmpReporter reporter(kGroup, controller.getPath());
    int sent = -1;
    runOnOwnThread([&] { sent = reporter.reportMembership<IgmpReporter::Version2>(); });
    ASSERT_EQ(sent, 0);

    uint8_t received[64] = {};
    ssize_t length = 0;
    // Other packets (the kernel's own reports) may come first.
    while (length != 32 || received[9] != IPPROTO_IGMP || received[24] != 0x16) {
        pollfd wait = {capture.getRawFileDescriptor(), POLLIN, 0};
        // The time limit fails the test where recv() alone would block for good.
        ASSERT_EQ(poll(&wait, 1, kTestWaitMs), 1);
        length = recv(capture.getRawFileDescriptor(), received, sizeof(received), 0);
    }
    EXPECT_EQ(Bytes(received, received + 4), (Bytes{0x46, 0x00, 0x00, 0x20}));
    EXPECT_EQ(received[8], 1);
    // buildReport() leaves the source 0; on arrival it is filled in, so the header checksum is
    // tested again below.
    EXPECT_EQ(Bytes(received + 12, received + 16), (Bytes{192, 168, 0, 50}));
    EXPECT_EQ(Bytes(received + 20, received + 32),
              (Bytes{0x94, 0x04, 0x00, 0x00, 0x16, 0x00, 0xAB, 0x6A, 0xE6, 0x42, 0x58, 0x52}));
    EXPECT_EQ(IgmpReporter::calculateChecksum(received, 24), 0);
}

}  // namespace
