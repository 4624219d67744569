#include "DispatchTestSupport.h"

#include "protocol/BX3CommandProcessor.h"
#include "protocol/Bx3ProtocolMessage.h"
#include "protocol/CpuRedundancyHandlerInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dispatch_test::FakeCoordinator;
using dispatch_test::FixtureTree;
using dispatch_test::RecordingClient;

class RecordingHook : public CpuRedundancyHandlerInterface
{
public:
    void sendBX3Command(const char* text) override { offered.emplace_back(text); }
    std::vector<std::string> offered;
};

// The processor's work on one message at a time, on the test's thread.
class BX3CommandProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NotificationGenerator::getInstance()->reset();
        NotificationGenerator::getInstance()->setMessageCoordinator(&coordinator);
        MessageCoordinator::redundancy = &hook;
    }
    void TearDown() override
    {
        MessageCoordinator::redundancy = nullptr;
        coordinator.take();
        NotificationGenerator::getInstance()->reset();
    }

    // The reply text of one request line.
    std::string run(const char* line, RecordingClient& from)
    {
        from.setRemoveable(false);
        processor.handleCommand(new Bx3ProtocolMessage(line, &from));
        std::vector<std::string> texts = coordinator.textsFor(&from);
        coordinator.take();
        return texts.empty() ? "<none>" : texts.back();
    }

    FixtureTree tree;
    FakeCoordinator coordinator;
    RecordingHook hook;
    BX3CommandProcessor processor{"BX3-test"};
    RecordingClient client{"client"};
};

struct HookCase
{
    const char* line;
    const char* offered;  // null: not offered
};

TEST_F(BX3CommandProcessorTest, StateChangingRequestsAreOfferedToTheHookAsReceived)
{
    const HookCase cases[] = {
        {"SET /T.Text=x\r\n", "SET /T.Text=x\r\n"},
        // Offered before it runs, so also when it fails in the tree.
        {"SET /T.Nope=x\r\n", "SET /T.Nope=x\r\n"},
        {"1a2B#CALL /HOOK:run()\r\n", "1a2B#CALL /HOOK:run()\r\n"},
        {"CALL /HOOK:run()\n", "CALL /HOOK:run()\r\n"},
        {"GET /T\r\n", nullptr},
        {"SET /T.Text\r\n", nullptr},
        {"\r\n", nullptr},
    };
    for (const HookCase& c : cases) {
        hook.offered.clear();
        run(c.line, client);
        if (c.offered == nullptr) {
            EXPECT_TRUE(hook.offered.empty()) << c.line;
        } else {
            EXPECT_EQ(hook.offered, std::vector<std::string>{c.offered}) << c.line;
        }
    }
}

TEST_F(BX3CommandProcessorTest, HookChangesNothingAndIsSkippedWithoutSyncCommands)
{
    EXPECT_EQ(run("SET /T.Text=one\r\n", client), "pw /T.Text=one\r\n");
    MessageCoordinator::redundancy = nullptr;
    EXPECT_EQ(run("SET /T.Text=two\r\n", client), "pw /T.Text=two\r\n");
    MessageCoordinator::redundancy = &hook;
    hook.offered.clear();
    processor.setSyncCommand(false);
    EXPECT_EQ(run("SET /T.Text=three\r\n", client), "pw /T.Text=three\r\n");
    EXPECT_TRUE(hook.offered.empty());
    EXPECT_EQ(hook.getMode(), 0);
}

struct GateCase
{
    const char* line;
    const char* reply;
};

TEST_F(BX3CommandProcessorTest, ClientThatIsNotLoggedInReachesOnlyTheOpenPaths)
{
    auto login = std::make_shared<Bx3Node>("LOGIN");
    tree.root->addChildNode(login);
    client.setLoggedIn(false);
    hook.offered.clear();
    const GateCase cases[] = {
        {"GET /\r\n", "n- /T\r\nn- /M\r\nn- /HOOK\r\nn- /LOGIN\r\n"},
        {"GET /LOGIN\r\n", ""},
        {"GET /T\r\n", "nE /T %E007: Access denied\r\n"},
        {"SET /LOGIN.x=1\r\n", "nE /LOGIN %E007: Access denied\r\n"},
        {"CALL /HOOK:run()\r\n", "nE /HOOK %E007: Access denied\r\n"},
        {"GET /T /A\r\n", "-E GET /T /A %E001: Syntax error\r\n"},
    };
    for (const GateCase& c : cases) {
        EXPECT_EQ(run(c.line, client), c.reply) << c.line;
    }
    // Refused requests never reach the hook.
    EXPECT_TRUE(hook.offered.empty());
}

TEST_F(BX3CommandProcessorTest, EmptyLineRunsNothingAndGivesAnEmptyReply)
{
    EXPECT_EQ(run("\r\n", client), "");
}

TEST_F(BX3CommandProcessorTest, OpenAndCloseKeepTheSubscriptions)
{
    EXPECT_EQ(run("OPEN /T\r\n", client), "o- /T\r\n");
    EXPECT_EQ(run("OPEN /T/*\r\n", client), "o- /T/*\r\n");
    EXPECT_EQ(run("OPEN /Nope\r\n", client), "nE /Nope %E002: Not exists\r\n");
    EXPECT_EQ(run("OPEN\r\n", client), "o- /T\r\no- /T/*\r\n");
    EXPECT_EQ(tree.t->getOpenCount(), 1u);
    EXPECT_EQ(run("CLOSE /T\r\n", client), "c- /T\r\n");
    EXPECT_EQ(run("OPEN\r\n", client), "o- /T/*\r\n");
    EXPECT_EQ(tree.t->getOpenCount(), 0u);
}

TEST_F(BX3CommandProcessorTest, OwnChangeFollowsOwnReply)
{
    NotificationGenerator::getInstance()->enableNotifications();
    RecordingClient other("other");
    run("OPEN /T\r\n", client);
    run("OPEN /T\r\n", other);
    coordinator.texts.clear();
    client.setRemoveable(false);
    processor.handleCommand(new Bx3ProtocolMessage("SET /T.Text=zz\r\n", &client));
    EXPECT_EQ(coordinator.textsFor(&client),
              (std::vector<std::string>{"pw /T.Text=zz\r\n", "CHG /T.Text=zz\r\n"}));
    EXPECT_EQ(coordinator.textsFor(&other), std::vector<std::string>{"CHG /T.Text=zz\r\n"});
    EXPECT_EQ(client.getPendingCommandCount(), 0);
}

}  // namespace
