/*
 * Checks what the factory builds for a protocol type and how each personality treats received
 * bytes. BX3 gathers them into lines and hands these to the coordinator, while Debug answers by
 * itself within receive(). The coordinator pointer and the login switch are static, so a test that
 * changes one puts it back before it ends.
 */
#include "DispatchTestSupport.h"

#include "protocol/BX3CommandProcessor.h"
#include "protocol/DebugProtocolServer.h"
#include "protocol/ProtocolPersonality.h"
#include "protocol/ProtocolPersonalityDebug.h"

#include <gtest/gtest.h>

namespace {

using dispatch_test::FakeCoordinator;
using dispatch_test::RecordingClient;

TEST(ProtocolPersonalityFactory, BuildsBx3AndDebugOnly)
{
    struct Case
    {
        ProtocolType type;
        bool built;
        bool notified;
    };
    const Case cases[] = {
        {ProtocolType::BX2, false, false},
        {ProtocolType::BX3, true, true},
        {ProtocolType::Debug, true, false},
        {ProtocolType::P2, false, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ProtocolPersonality> personality =
            ProtocolPersonalityFactory::build(c.type);
        ASSERT_EQ(personality != nullptr, c.built) << static_cast<int>(c.type);
        if (personality) {
            EXPECT_EQ(personality->getProtocolType(), c.type);
            EXPECT_EQ(personality->getNotificationGenerator() != nullptr, c.notified);
        }
    }
}

TEST(ProtocolPersonalityBX3, ClientStartsLoggedInUnlessLoginIsRequired)
{
    RecordingClient open;
    EXPECT_TRUE(open.getLoggedIn());
    // The switch is read when a client is made: gated stays logged out although the switch is
    // cleared before the check. Clearing it first also keeps a failed check from leaving it set
    // for later tests.
    BX3CommandProcessor::loginRequired = true;
    RecordingClient gated;
    BX3CommandProcessor::loginRequired = false;
    EXPECT_FALSE(gated.getLoggedIn());
}

TEST(ProtocolPersonalityBX3, LinesGoToTheCoordinatorAndAreCountedInWork)
{
    FakeCoordinator coordinator;
    ProtocolClient::messageCoordinatorInstance = &coordinator;
    {
        // The inner scope ends the client while the coordinator is still installed, so that its
        // removal is recorded.
        RecordingClient client("c");
        EXPECT_EQ(coordinator.added, std::vector<ProtocolClient*>{&client});
        // The first chunk holds one whole line and the start of another. "GET" has to wait for "
        // /B\n", and each line keeps its own ending.
        client.receive("GET /A\r\nGET");
        client.receive(" /B\n");
        ASSERT_EQ(coordinator.lines.size(), 2u);
        EXPECT_EQ(coordinator.lines[0].second, "GET /A\r\n");
        EXPECT_EQ(coordinator.lines[1].second, "GET /B\n");
        EXPECT_EQ(client.getPendingCommandCount(), 2);
    }
    EXPECT_FALSE(coordinator.removed.empty());
    ProtocolClient::messageCoordinatorInstance = nullptr;
}

TEST(ProtocolPersonalityDebug, AnswersAtOnceOnTheReadingThread)
{
    RecordingClient debug("debug", ProtocolType::Debug);
    auto* data = dynamic_cast<ProtocolPersonalityDebug::ClientData*>(debug.getProtocolClientData());
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data->getProtoServer(), nullptr);
    // The second '{' starts the frame anew and drops "{xy". What remains, {PING}, is split over
    // two reads and answered only when it is closed.
    debug.receive("{xy{PI");
    debug.receive("NG}");
    EXPECT_EQ(debug.text(), "(PONG!)");
    EXPECT_EQ(debug.getPendingCommandCount(), 0);
}

}  // namespace
