/*
 * Checks which clients a subscription list finds for a changed path, and which subscriptions are
 * left after each kind of removal. Two helpers copy the list's output parameters into containers
 * that a test can compare whole, order included. The clients are made-up addresses that serve only
 * as keys and must not be dereferenced.
 */
#include "objecttree/ChildNodeNameList.h"
#include "protocol/SubscriptionList.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace {

// Only the addresses matter: the list never touches a client.
ProtocolClient* const kX = reinterpret_cast<ProtocolClient*>(0x1000);
ProtocolClient* const kY = reinterpret_cast<ProtocolClient*>(0x2000);

// Keeps the order in which the list names the paths, so callers depend on that order too.
std::vector<std::string> pathsOf(SubscriptionList& list, ProtocolClient* client)
{
    ChildNodeNameList names;
    list.getClientSubscriptions(client, names);
    std::vector<std::string> paths;
    for (unsigned int i = 0; i < names.getElementCount(); ++i) {
        paths.emplace_back(names.getElement(i));
    }
    return paths;
}

std::list<ProtocolClient*> matching(SubscriptionList& list, const char* path)
{
    std::list<ProtocolClient*> clients;
    list.getMatchingClients(NodePath(path), clients);
    return clients;
}

struct MatchCase
{
    const char* subscribed;
    const char* changed;
    bool fits;
};

// GoogleTest finds this operator through the type's namespace and uses it to print the parameter
// of a failing case.
std::ostream& operator<<(std::ostream& out, const MatchCase& c)
{
    return out << c.subscribed << " against " << c.changed;
}

class SubscriptionMatchTest : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(SubscriptionMatchTest, FitsElementByElement)
{
    SubscriptionList list;
    list.addSubscription(kX, GetParam().subscribed);
    // With a single subscription in the list, the number of clients found is 1 for a fit and 0
    // otherwise.
    EXPECT_EQ(matching(list, GetParam().changed).size(), GetParam().fits ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SubscriptionMatchTest,
    ::testing::Values(MatchCase{"/A/B", "/A/B", true}, MatchCase{"/A/B", "/A/B/K", false},
                      MatchCase{"/A/B", "/A", false}, MatchCase{"/A/*", "/A/B", true},
                      MatchCase{"/A/*", "/A/C", true}, MatchCase{"/A/*", "/A/B/K", false},
                      MatchCase{"/A/*", "/A", false}, MatchCase{"/*/B", "/Z/B", true},
                      MatchCase{"/", "/", true}, MatchCase{"/", "/A", false}));

TEST(SubscriptionList, OneSubscriptionPerClientAndPath)
{
    SubscriptionList list;
    list.addSubscription(kX, "/A/B");
    list.addSubscription(kX, "/A/B");
    list.addSubscription(kY, "/A/B");
    list.addSubscription(kX, "/A/*");
    EXPECT_EQ(pathsOf(list, kX), (std::vector<std::string>{"/A/B", "/A/*"}));

    list.removeSubscription(kX, "/A/B");
    EXPECT_EQ(pathsOf(list, kX), std::vector<std::string>{"/A/*"});
    EXPECT_EQ(pathsOf(list, kY), std::vector<std::string>{"/A/B"});

    list.removeClientSubscriptions(kX);
    EXPECT_TRUE(pathsOf(list, kX).empty());
    EXPECT_EQ(pathsOf(list, kY), std::vector<std::string>{"/A/B"});
}

TEST(SubscriptionList, ClientFittingTwiceIsListedOnce)
{
    SubscriptionList list;
    list.addSubscription(kX, "/A/B");
    list.addSubscription(kY, "/A/B");
    list.addSubscription(kX, "/A/*");
    // kX fits through both of its subscriptions but is listed once, at the place of its first.
    EXPECT_EQ(matching(list, "/A/B"), (std::list<ProtocolClient*>{kX, kY}));
}

TEST(SubscriptionList, RemovingANodeDropsSubscriptionsAtAndBelowIt)
{
    SubscriptionList list;
    list.addSubscription(kX, "/A/B");
    list.addSubscription(kX, "/A/B/K");
    list.addSubscription(kY, "/A/B/K/L");
    list.addSubscription(kX, "/A");
    list.addSubscription(kX, "/A/BC");
    list.addSubscription(kY, "/A/*");
    list.removeNodeSubscribers("/A/B");
    EXPECT_EQ(pathsOf(list, kX), (std::vector<std::string>{"/A", "/A/BC"}));
    EXPECT_EQ(pathsOf(list, kY), std::vector<std::string>{"/A/*"});
}

}  // namespace
