/*
 * Checks the value type describing an Ethernet link, its text and its comparison, and how
 * BasicEthernetPhy rounds a speed. The tests work on plain values and need no hardware.
 */
#include "network/EthernetLinkStatus.h"

#include "network/BasicEthernetPhy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EthernetLinkStatusTest, TextNamesTheKnownLinksAndUpForTheRest)
{
    // A link that is down reads "Disconnected" whatever speed and duplex still say. An up link
    // with a pair outside the named ones, such as 1000 half-duplex or 2500, falls back to "Up".
    struct Case
    {
        bool up;
        bool fullDuplex;
        uint16_t speed;
        const char* text;
    } cases[] = {
        {false, true, 1000, "Disconnected"},
        {false, false, 0, "Disconnected"},
        {true, false, 10, "10 Mbps half-duplex"},
        {true, true, 10, "10 Mbps full-duplex"},
        {true, false, 100, "100 Mbps half-duplex"},
        {true, true, 100, "100 Mbps full-duplex"},
        {true, true, 1000, "1000 Mbps full-duplex"},
        {true, false, 1000, "Up"},
        {true, true, 2500, "Up"},
        {true, true, 0, "Up"},
    };
    for (const Case& c : cases) {
        EthernetLinkStatus status;
        status.linkUp = c.up;
        status.fullDuplex = c.fullDuplex;
        status.speed = c.speed;
        EXPECT_STREQ(status.getHumanReadableStatus(), c.text) << c.speed;
    }
}

TEST(EthernetLinkStatusTest, EqualOnlyWhenAllThreeFieldsAre)
{
    EthernetLinkStatus a;
    // A new status is all down and zero, the same state clear() must return to below.
    EXPECT_FALSE(a.linkUp || a.fullDuplex || a.speed != 0);
    a.linkUp = true;
    a.speed = 100;
    EthernetLinkStatus b = a;
    EXPECT_TRUE(a == b);
    b.fullDuplex = true;  // duplex alone makes the difference
    EXPECT_TRUE(a != b);
    b = a;
    b.speed = 10;
    EXPECT_NE(a, b);
    b.clear();
    EXPECT_EQ(b, EthernetLinkStatus());
}

TEST(BasicEthernetPhySpeedTest, SpeedsRoundDownToTheNextValidOne)
{
    const struct
    {
        // Below 100 gives 10, even for 0; 100 to 999 gives 100; 1000 up to the largest uint16_t
        // gives 1000.
        uint16_t in;
        uint16_t out;
    } cases[] = {{0, 10}, {99, 10}, {100, 100}, {999, 100}, {1000, 1000}, {65535, 1000}};
    for (const auto& c : cases) {
        EXPECT_EQ(BasicEthernetPhy::getValidSpeedValue(c.in), c.out) << c.in;
    }
    // The maximum is stored as a valid speed as well; nothing is touched.
    BasicEthernetPhy phy(nullptr, 3, 150, false);
    EXPECT_EQ(phy.getMaxSpeed(), 100);
    EXPECT_EQ(phy.getLinkStatus(), EthernetLinkStatus());
}

}  // namespace
