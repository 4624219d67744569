#include "DispatchTestSupport.h"
#include "ProtocolDoubles.h"

#include "protocol/ProtocolClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using protocol_test::SilentClient;

TEST(ProtocolClient, NamesAndCountsItsRequests)
{
    SilentClient first;
    SilentClient second;
    std::string a = first.getName().data();
    std::string b = second.getName().data();
    ASSERT_EQ(a.rfind("ProtocolClient_", 0), 0u);
    EXPECT_EQ(std::stoi(b.substr(15)), std::stoi(a.substr(15)) + 1);

    class NamedClient : public ProtocolClient
    {
    public:
        NamedClient() : ProtocolClient("serial") {}
        void sendResponse() override {}
    } named;
    EXPECT_STREQ(named.getName().data(), "serial");
    EXPECT_TRUE(named.getLoggedIn());
    EXPECT_FALSE(named.getShowHidden());

    named.setRemoveable(true);
    EXPECT_EQ(named.getPendingCommandCount(), 0);
    for (int i = 0; i < 3; ++i) {
        named.setRemoveable(false);
    }
    EXPECT_EQ(named.getPendingCommandCount(), 3);
    named.setRemoveable(true);
    EXPECT_EQ(named.getPendingCommandCount(), 2);
}

// A client with too many requests in work is read no more until it has
// fewer: slowed, never cut off, and nothing it sent is dropped.
TEST(ProtocolClient, ClientWithTooManyRequestsInWorkIsNotReadUntilItHasFewer)
{
    constexpr int kMax = ProtocolClient::kMaxPendingCommands;
    dispatch_test::FakeCoordinator coordinator;
    ProtocolClient::messageCoordinatorInstance = &coordinator;
    {
        dispatch_test::RecordingClient client("greedy");
        for (int i = 0; i < kMax - 1; ++i) {
            client.receive("GET /T\r\n");
        }
        EXPECT_TRUE(client.mayRead());
        client.receive("GET /T\r\n");
        EXPECT_FALSE(client.mayRead());
        // The lines of a read that was let in are all taken.
        client.receive("GET /T\r\nGET /T\r\n");
        EXPECT_EQ(coordinator.lines.size(), static_cast<std::size_t>(kMax + 2));
        EXPECT_FALSE(client.isCutOff());
        EXPECT_TRUE(coordinator.cutOff.empty());

        // Requests that end above the bound resume nothing; the first below
        // it does, once.
        client.setRemoveable(true);
        client.setRemoveable(true);
        EXPECT_EQ(client.resumedCount(), 0);
        client.setRemoveable(true);
        EXPECT_EQ(client.resumedCount(), 1);
        client.setRemoveable(true);
        EXPECT_EQ(client.resumedCount(), 1);
        EXPECT_TRUE(client.mayRead());

        // Without a pause nothing is resumed.
        for (int i = 0; i < 4; ++i) {
            client.setRemoveable(false);
        }
        client.setRemoveable(true);
        EXPECT_EQ(client.resumedCount(), 1);
    }
    ProtocolClient::messageCoordinatorInstance = nullptr;
}

}  // namespace
