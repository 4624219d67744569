#include "network/BxrAvahiClient.h"

#include "network/BxrAvahiClientEntryGroup.h"
#include "network/BxrAvahiService.h"
#include "support/MdnsNetwork.h"
#include "support/TestNetworkNamespace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr const char* kType = "_bxr3._tcp";

// Without a bus there is no avahi to reach: the client says so and the
// caller goes on unpublished. The bus named is the test program's, missing
// while no test runs it, so nothing of the machine's is ever reached.
TEST(BxrAvahiClient, ReportsAMissingBusAndIsDeletedCleanly)
{
    BxrAvahiClient client;
    EXPECT_TRUE(client.init().hasError());
}

// A private avahi daemon on the test program's bus (libdbus reads its
// address once per process), in a namespace whose veth end is the multicast
// interface avahi needs.
class BxrAvahiClientOnAvahi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(network_.addVethPair("mc0", peer_, "mc1"));
        ASSERT_TRUE(network_.ip({"addr", "add", "10.77.0.1/24", "dev", "mc0"}));
        ASSERT_TRUE(avahi_.startAvahi(network_.getPath(), "zarn-test", "mc0")) << avahi_.log();
    }

    // The bus's folder, from the address the test program set.
    static std::string busDirectory()
    {
        std::string path = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        path = path.substr(path.find('=') + 1);
        return path.substr(0, path.rfind('/'));
    }
    // The test's service with its label "first" in a group, which the
    // client deletes once it is published.
    static BxrAvahiClientEntryGroup* makeGroup(BxrAvahiClient* client, BxrAvahiService** service)
    {
        auto* group = new BxrAvahiClientEntryGroup(client, "Test Service", "mc0");
        *service = new BxrAvahiService(kType, 6107);
        (*service)->addTextField("label", "first");
        group->addService(*service);
        return group;
    }
    template <typename Check>
    bool published(Check check)
    {
        return avahi_.waitForService(network_.getPath(), kType, "Test Service", check);
    }

    TestNetworkNamespace network_;
    TestNetworkNamespace peer_;
    MdnsNetwork avahi_{busDirectory()};
};

TEST_F(BxrAvahiClientOnAvahi, PublishesAndKeepsOneLockOrderAcrossThreads)
{
    BxrAvahiClient client;
    ASSERT_FALSE(client.init().hasError());
    BxrAvahiService* service = nullptr;
    auto* group = makeGroup(&client, &service);
    {
        BxrAvahiClient::PollLock poll(&client);
        EXPECT_FALSE(client.setHostName("zarn-one").hasError());
        client.publishGroup(group);
        // A second registration is refused.
        EXPECT_EQ(client.addEntryGroup(group).getValue(), 2u);
    }
    EXPECT_TRUE(published([](const MdnsNetwork::Service& s) {
        return s.host == "zarn-one.local" && s.text.count("label=first") == 1;
    })) << avahi_.log();

    // Each host-name change has the poll's thread reset and re-create the
    // group under the client's mutex, while another thread updates the TXT
    // record over and over: both take the poll's lock first, so neither
    // waits for the other's second lock. The value changes once, then stays:
    // avahi reads its own announcements back, and one of a value it has
    // replaced meanwhile counts as a rival's, so a record rewritten
    // faster than they come back collides with itself and is renamed.
    std::atomic<bool> changing{true};
    std::thread labels([&] {
        while (changing) {
            BxrAvahiClient::PollLock poll(&client);
            service->updateTextField("label", "changing");
            group->updateGroup().ignoreErrorCheck();
        }
    });
    // The update is kept across each re-creation.
    for (const std::string name : {"zarn-two", "zarn-three", "zarn-last"}) {
        EXPECT_FALSE(client.setHostName(name).hasError());
        EXPECT_TRUE(published([&](const MdnsNetwork::Service& s) {
            return s.host == name + ".local" && s.text.count("label=changing") == 1;
        })) << name
            << "\n"
            << avahi_.log();
    }
    changing = false;
    labels.join();

    {
        BxrAvahiClient::PollLock poll(&client);
        service->updateTextField("label", "last");
        EXPECT_FALSE(group->updateGroup().hasError());
    }
    EXPECT_TRUE(published([](const MdnsNetwork::Service& s) {
        return s.host == "zarn-last.local" && s.text.count("label=last") == 1;
    })) << avahi_.log();
    EXPECT_EQ(client.getHostnName(), "zarn-last");
}

// The poll's thread may come to a host-name change only once avahi is done
// with the name. The group it then resets still reports the state of the
// commit before, as avahi's later signals have not reached it yet, and is
// created anew all the same: with the label changed since, which only a
// new creation publishes.
TEST_F(BxrAvahiClientOnAvahi, RecreatesAGroupResetOnlyAfterAvahiTookTheHostName)
{
    BxrAvahiClient client;
    ASSERT_FALSE(client.init().hasError());
    BxrAvahiService* service = nullptr;
    auto* group = makeGroup(&client, &service);
    {
        BxrAvahiClient::PollLock poll(&client);
        EXPECT_FALSE(client.setHostName("zarn-one").hasError());
        client.publishGroup(group);
        service->updateTextField("label", "second");
        // The poll's thread waits for this lock meanwhile.
        EXPECT_TRUE(avahi_.waitForRunning()) << avahi_.log();
    }
    EXPECT_TRUE(published([](const MdnsNetwork::Service& s) {
        return s.host == "zarn-one.local" && s.text.count("label=second") == 1;
    })) << avahi_.log();
}

}  // namespace
