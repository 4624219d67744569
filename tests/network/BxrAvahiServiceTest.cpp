/*
 * Checks how a service description turns its fields into the TXT list handed to avahi. The first
 * test fills a BxrAvahiService, and the helper flattens the list it builds into plain strings,
 * compared as a set after each round of changes. No daemon is needed, since the list is ordinary
 * client-library memory.
 */
#include "network/BxrAvahiService.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The entries of the list the service builds, as a set: avahi decides the
// order on the wire.
std::set<std::string> entries(const BxrAvahiService& service)
{
    // A service without fields gives a null list, which the loop turns into an empty set.
    AvahiStringList* list = service.getTextDataList();
    std::set<std::string> texts;
    for (AvahiStringList* item = list; item != nullptr; item = avahi_string_list_get_next(item)) {
        texts.insert(std::string(reinterpret_cast<const char*>(avahi_string_list_get_text(item)),
                                 avahi_string_list_get_size(item)));
    }
    // The caller owns the list, so it is freed here, after the texts were copied out of it.
    avahi_string_list_free(list);
    return texts;
}

TEST(BxrAvahiService, KeepsOneFieldPerKeyAndBuildsTheTxtEntries)
{
    BxrAvahiService service("_bxr3._tcp", 6107);
    EXPECT_EQ(service.getPort(), 6107);
    EXPECT_STREQ(service.getType(), "_bxr3._tcp");
    EXPECT_EQ(service.getDomain(), nullptr);
    EXPECT_EQ(service.getHost(), nullptr);
    EXPECT_EQ(service.getTextDataList(), nullptr);

    // An empty value yields the bare key, "label", without an equals sign.
    service.addTextField({"label", ""});
    const BxrAvahiService::TextField mac = service.addTextField("mac", "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(mac.key, "mac");
    service.addTextField("mac", "FF:FF:FF:FF:FF:FF");  // the first one stays
    service.addTextField("", "no key");                // left out of the list
    EXPECT_EQ(entries(service), (std::set<std::string>{"label", "mac=00:1A:2B:3C:4D:5E"}));

    service.updateTextField({"label", "Studio A"});
    service.updateTextField("partNumber", "1");  // no such field: nothing
    EXPECT_EQ(entries(service), (std::set<std::string>{"label=Studio A", "mac=00:1A:2B:3C:4D:5E"}));
}

TEST(BxrAvahiService, KeepsAGivenDomainAndHost)
{
    BxrAvahiService service("_bxr3._tcp", 1, "example.org", "box.local");
    EXPECT_STREQ(service.getDomain(), "example.org");
    EXPECT_STREQ(service.getHost(), "box.local");
}

}  // namespace
