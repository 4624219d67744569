/*
 * Checks that an IPv4 address and port read back the same whether they come from text, an
 * IpV4Address or a sockaddr_in, and that the text form is refused when the buffer is too small.
 */
#include "runtime/SocketAddress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace {

std::string text(const SocketAddress& address)
{
    char buffer[SocketAddress::kTextSize];
    EXPECT_GT(address.getAddressAsString(buffer, sizeof buffer), 0);
    return buffer;
}

TEST(SocketAddress, BuildsFromTextAddressAndRawForm)
{
    SocketAddress board("172.16.1.20", 6107);
    EXPECT_EQ(text(board), "172.16.1.20:6107");
    EXPECT_EQ(board.getPort(), 6107);
    // One byte per octet, the first one highest: 172, 16, 1 and 20 are AC, 10, 01 and 14.
    EXPECT_EQ(board.getAddressInHostOrder(), 0xAC100114u);
    EXPECT_EQ(board.getIpAddress(), IpV4Address(172, 16, 1, 20));

    sockaddr_in raw = board.getRawAddress();
    EXPECT_EQ(raw.sin_family, AF_INET);
    EXPECT_EQ(raw.sin_port, htons(6107));
    EXPECT_EQ(raw.sin_addr.s_addr, board.getAddressInNetworkOrder());
    EXPECT_EQ(text(SocketAddress(&raw)), "172.16.1.20:6107");

    EXPECT_EQ(text(SocketAddress(IpV4Address(127, 0, 0, 1), 666)), "127.0.0.1:666");
    // Text that does not parse leaves the address at zero but keeps the port.
    EXPECT_EQ(text(SocketAddress("not an address", 80)), "0.0.0.0:80");
    EXPECT_EQ(text(SocketAddress("255.255.255.255", 65535)), "255.255.255.255:65535");
}

TEST(SocketAddress, TextThatDoesNotFitIsRefused)
{
    SocketAddress address("192.168.1.1", 6107);
    char buffer[17];
    EXPECT_EQ(address.getAddressAsString(buffer, 10), -1);
    EXPECT_EQ(address.getAddressAsString(buffer, 16), -1);  // "192.168.1.1:6107" is 16
    // The 17th byte is for the terminator, which the returned length leaves out.
    EXPECT_EQ(address.getAddressAsString(buffer, 17), 16);
    EXPECT_STREQ(buffer, "192.168.1.1:6107");
}

}  // namespace
