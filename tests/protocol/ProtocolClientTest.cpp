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

TEST(ProtocolClient, ClientThatQueuesTooManyRequestsIsCutOff)
{
    dispatch_test::FakeCoordinator coordinator;
    ProtocolClient::messageCoordinatorInstance = &coordinator;
    {
        dispatch_test::RecordingClient client("greedy");
        for (int i = 0; i < ProtocolClient::kMaxPendingCommands; ++i) {
            client.receive("GET /T\r\n");
        }
        EXPECT_FALSE(client.isCutOff());
        client.receive("GET /T\r\n");
        EXPECT_TRUE(client.isCutOff());
        EXPECT_EQ(coordinator.lines.size(),
                  static_cast<std::size_t>(ProtocolClient::kMaxPendingCommands));
        // What it queued and has not started is dropped; the replies of what
        // ran still go out.
        EXPECT_EQ(coordinator.cutOff, std::vector<ProtocolClient*>{&client});
        EXPECT_FALSE(client.isRemovalRequested());
        // Once cut off nothing more of it is queued, even with room again.
        client.setRemoveable(true);
        client.receive("GET /T\r\n");
        EXPECT_EQ(coordinator.lines.size(),
                  static_cast<std::size_t>(ProtocolClient::kMaxPendingCommands));
    }
    ProtocolClient::messageCoordinatorInstance = nullptr;
}

}  // namespace
