/*
 * Checks a property that holds an IPv4 address and takes it as dotted text or as an address
 * object. Text parsing is strict, and both routes go through the overridable isValid(), so a
 * subclass can narrow what is accepted. A refused address leaves the stored one as it was, and
 * only a different address raises the change flag.
 */
#include "objecttree/PropertyIpV4.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fails the test when the value cannot be read, so callers can compare the returned text directly.
std::string text(PropertyIpV4& property)
{
    std::string value;
    EXPECT_EQ(property.getValueText(value), BX3_OK);
    return value;
}

TEST(PropertyIpV4Test, TakesOnlyFourDecimalOctetsAndKeepsTheOldValueOtherwise)
{
    struct Case
    {
        const char* text;
        Bx3ErrorCodes_t result;
        const char* shown;
    };
    // Exactly four decimal parts up to 255 are taken; blanks at either end are refused, not
    // trimmed.
    const Case cases[] = {
        {"172.16.16.0", BX3_OK, "172.16.16.0"},
        {"0.0.0.0", BX3_OK, "0.0.0.0"},
        {"255.255.255.255", BX3_OK, "255.255.255.255"},
        {"172.16.16", BX3_INVALID_VALUE, "10.0.0.1"},
        {"172.16.16.0.1", BX3_INVALID_VALUE, "10.0.0.1"},
        {"256.1.1.1", BX3_INVALID_VALUE, "10.0.0.1"},
        {"0x0A.0.0.1", BX3_INVALID_VALUE, "10.0.0.1"},
        {" 10.0.0.2", BX3_INVALID_VALUE, "10.0.0.1"},
        {"10.0.0.2 ", BX3_INVALID_VALUE, "10.0.0.1"},
        {"", BX3_INVALID_VALUE, "10.0.0.1"},
    };
    for (const Case& c : cases) {
        PropertyIpV4 property("IpAddress");
        ASSERT_EQ(property.setAddress(IpV4Address("10.0.0.1")), 0);
        EXPECT_EQ(property.readValueFromString(c.text, 64), c.result) << c.text;
        EXPECT_EQ(text(property), c.shown) << c.text;
    }
    PropertyIpV4 property("IpAddress");
    EXPECT_EQ(property.readValueFromString(nullptr, 0), BX3_INVALID_VALUE);
}

TEST(PropertyIpV4Test, StartsAtZeroAndAnnouncesOnlyAChange)
{
    PropertyIpV4 property("IpAddress");
    EXPECT_EQ(text(property), "0.0.0.0");
    EXPECT_FALSE(property.hasChanged());

    EXPECT_EQ(property.setAddress(IpV4Address("0.0.0.0")), 0);
    EXPECT_FALSE(property.hasChanged());
    EXPECT_EQ(property.setAddress(IpV4Address("172.16.8.5")), 0);
    EXPECT_TRUE(property.hasChanged());
    // The address came in as an object before; giving the same one as text is no change either.
    EXPECT_EQ(property.readValueFromString("172.16.8.5", 16), BX3_OK);
    EXPECT_FALSE(property.hasChanged());
    EXPECT_EQ(property.getAddress(), IpV4Address(172, 16, 8, 5));
}

TEST(PropertyIpV4Test, ATextThatDoesNotFitIsAnInternalError)
{
    PropertyIpV4 property("IpAddress");
    property.setAddress(IpV4Address("172.16.24.3"));
    // sizeof counts the literal's terminator: 11 characters need 12 bytes.
    char exact[sizeof("172.16.24.3")];
    EXPECT_EQ(property.writeValueToString(exact, sizeof(exact)), BX3_OK);
    EXPECT_STREQ(exact, "172.16.24.3");
    char small[sizeof("172.16.24.3") - 1];
    EXPECT_EQ(property.writeValueToString(small, sizeof(small)), BX3_INTERNAL_ERROR);
    // A failed write leaves an empty string instead of a cut address, which could pass for a
    // different one.
    EXPECT_STREQ(small, "");
}

// A narrower kind of address, as a netmask is.
class EvenAddressProperty : public PropertyIpV4
{
public:
    EvenAddressProperty() : PropertyIpV4("Even") {}
    bool isValid(const IpV4Address& address) override
    {
        return address.getAddressInHostOrder() % 2 == 0;
    }
};

TEST(PropertyIpV4Test, AnAddressTheKindRefusesIsAnInvalidValue)
{
    EvenAddressProperty property;
    EXPECT_EQ(property.readValueFromString("10.0.0.2", 16), BX3_OK);
    EXPECT_EQ(property.readValueFromString("10.0.0.3", 16), BX3_INVALID_VALUE);
    EXPECT_EQ(property.setAddress(IpV4Address("10.0.0.5")), BX3_INVALID_VALUE);
    EXPECT_EQ(text(property), "10.0.0.2");
}

}  // namespace
