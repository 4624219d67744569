/*
 * Checks an IPv4 address value built from octets, text or a 32-bit word, along with parsing, text
 * output, netmasks and ranges. Two orders exist side by side: isInRange compares addresses
 * numerically, while operator< lets the fourth octet decide first, so the two can disagree.
 */
#include "runtime/IpV4Address.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(IpV4Address, OctetsTextAndByteOrderAgree)
{
    IpV4Address address(192, 168, 0, 1);
    EXPECT_EQ(address.getAsString(), "192.168.0.1");
    EXPECT_EQ(address.getAddressInHostOrder(), 0xC0A80001u);
    const unsigned int word = address.getAddressInNetworkOrder();
    // Looks at the bytes as they lie in memory: in network order the first octet comes first
    // whatever the machine's endianness.
    const unsigned char* wire = reinterpret_cast<const unsigned char*>(&word);
    EXPECT_EQ(wire[0], 192);
    EXPECT_EQ(wire[3], 1);

    EXPECT_EQ(IpV4Address("192.168.0.1"), address);
    // The constructor takes a word in network order; a host-order word needs
    // setAddressInHostOrder.
    EXPECT_EQ(IpV4Address(word), address);
    IpV4Address fromHost;
    fromHost.setAddressInHostOrder(0xC0A80001u);
    EXPECT_EQ(fromHost, address);
    EXPECT_NE(IpV4Address(), address);
    EXPECT_EQ(IpV4Address().getAsString(), "0.0.0.0");
}

TEST(IpV4Address, ParseRefusesNonAddressesAndKeepsTheOldValue)
{
    for (const char* bad : {"256.1.1.1", "1.2.3", "", "1.2.3.4.5", "a.b.c.d", " 1.2.3.4"}) {
        // A new address for each text, so a failed parse that altered the old value would be
        // noticed.
        IpV4Address address(10, 0, 0, 7);
        EXPECT_EQ(address.parse(bad), -1) << bad;
        EXPECT_EQ(address.getAsString(), "10.0.0.7") << bad;
    }
    IpV4Address address(10, 0, 0, 7);
    EXPECT_EQ(address.parse(nullptr), -1);
    EXPECT_EQ(address.parse("172.16.1.20"), 0);
    EXPECT_EQ(address.getAsString(), "172.16.1.20");
}

TEST(IpV4AddressDeathTest, ConstructorStopsOnTextThatIsNoAddress)
{
    // The statement runs in a child process, which must end with this message on stderr.
    EXPECT_DEATH(IpV4Address("256.1.1.1"), "not an IPv4 address");
}

TEST(IpV4Address, GetAsTextNeedsRoomForTheWholeText)
{
    IpV4Address address(192, 168, 100, 200);
    char small[8];
    EXPECT_EQ(address.getAsText(small, sizeof small), -1);
    // The 15 characters of the longest text plus the terminating zero fill these 16 bytes exactly.
    char exact[16];
    EXPECT_EQ(address.getAsText(exact, sizeof exact), 0);
    EXPECT_STREQ(exact, "192.168.100.200");
}

TEST(IpV4Address, Netmasks)
{
    struct Case
    {
        const char* mask;
        bool valid;
    } cases[] = {
        {"255.255.255.0", true}, {"0.0.0.0", true},         {"255.255.255.255", true},
        {"255.255.128.0", true}, {"128.0.0.0", true},       {"255.0.255.0", false},
        {"0.0.0.255", false},    {"255.255.255.254", true}, {"254.255.255.0", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IpV4Address(c.mask).isValidNetmask(), c.valid) << c.mask;
    }
}

TEST(IpV4Address, RangeComparesNumerically)
{
    IpV4Address address(10, 0, 1, 0);
    EXPECT_TRUE(address.isInRange("10.0.0.0", "10.0.255.255"));
    // Both bounds are inclusive, so a range of one address contains that address.
    EXPECT_TRUE(address.isInRange("10.0.1.0", "10.0.1.0"));
    EXPECT_FALSE(address.isInRange("10.0.1.1", "10.0.2.0"));
    // A bound that does not parse, or is null, makes the answer false rather than stopping the
    // program.
    EXPECT_FALSE(address.isInRange("9.0.0.0", "bad"));
    EXPECT_FALSE(address.isInRange(nullptr, "10.0.2.0"));
}

TEST(IpV4Address, OrderWeighsTheFourthOctetMost)
{
    IpV4Address a("10.0.0.2");
    IpV4Address b("11.0.0.1");
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < b);
    // std::map needs a strict order, in which no key is less than itself.
    EXPECT_FALSE(a < a);

    std::map<IpV4Address, int> byBoard{{IpV4Address("172.16.1.3"), 3},
                                       {IpV4Address("172.16.1.1"), 1},
                                       {IpV4Address("172.16.2.1"), 2}};
    EXPECT_EQ(byBoard.size(), 3u);
    EXPECT_EQ(byBoard.begin()->second, 1);
    EXPECT_EQ(byBoard.at(IpV4Address("172.16.2.1")), 2);
}

}  // namespace
