/*
 * Sends request lines through a real command processor and compares the exact reply text, while a
 * fake coordinator, recording clients and a recording redundancy hook take the place of the
 * surroundings. The notification generator and the hook pointer are shared by the whole process,
 * so the fixture installs its own objects before a test and takes them out afterwards. A message
 * goes from the test into the processor, its reply lands in the coordinator, and the test reads it
 * back by client.
 */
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
        NotificationGenerator::getInstance()->setMessageCoordinator(&coordinator_);
        MessageCoordinator::redundancy = &hook_;
    }
    // The static hook pointer and the singleton outlive the fixture, so they have to let go of its
    // members before those are destroyed.
    void TearDown() override
    {
        MessageCoordinator::redundancy = nullptr;
        coordinator_.take();
        NotificationGenerator::getInstance()->reset();
    }

    // The reply text of one request line.
    std::string run(const char* line, RecordingClient& from)
    {
        from.setRemoveable(false);
        // The message is handed over here: the test neither deletes it nor touches it again.
        processor_.handleCommand(new Bx3ProtocolMessage(line, &from));
        std::vector<std::string> texts = coordinator_.textsFor(&from);
        coordinator_.take();
        return texts.empty() ? "<none>" : texts.back();
    }

    FixtureTree tree_;
    FakeCoordinator coordinator_;
    RecordingHook hook_;
    BX3CommandProcessor processor_{"BX3-test"};
    RecordingClient client_{"client"};
};

struct HookCase
{
    const char* line;
    const char* offered;  // null: not offered
};

// A signature stays in the offered text, while a line ended by a bare LF is offered with CR LF. A
// SET without a value is not offered. The comparison with a one-element vector also fails if a
// line is offered twice.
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
        hook_.offered.clear();
        run(c.line, client_);
        if (c.offered == nullptr) {
            EXPECT_TRUE(hook_.offered.empty()) << c.line;
        } else {
            EXPECT_EQ(hook_.offered, std::vector<std::string>{c.offered}) << c.line;
        }
    }
}

// Covers both ways to bypass the hook, a null pointer and sync commands switched off; the SET gets
// its normal reply in all three setups.
TEST_F(BX3CommandProcessorTest, HookChangesNothingAndIsSkippedWithoutSyncCommands)
{
    EXPECT_EQ(run("SET /T.Text=one\r\n", client_), "pw /T.Text=one\r\n");
    MessageCoordinator::redundancy = nullptr;
    EXPECT_EQ(run("SET /T.Text=two\r\n", client_), "pw /T.Text=two\r\n");
    MessageCoordinator::redundancy = &hook_;
    hook_.offered.clear();
    processor_.setSyncCommand(false);
    EXPECT_EQ(run("SET /T.Text=three\r\n", client_), "pw /T.Text=three\r\n");
    EXPECT_TRUE(hook_.offered.empty());
    EXPECT_EQ(hook_.getMode(), 0);
}

struct GateCase
{
    const char* line;
    const char* reply;
};

// LOGIN is added last, so it ends the root listing, and having no children it answers its own GET
// with an empty reply. A SET below it is still refused, with the node prefix and without the
// property name. The malformed GET shows that a syntax error is reported even to a client that is
// not logged in.
TEST_F(BX3CommandProcessorTest, ClientThatIsNotLoggedInReachesOnlyTheOpenPaths)
{
    auto login = std::make_shared<Bx3Node>("LOGIN");
    tree_.root->addChildNode(login);
    client_.setLoggedIn(false);
    hook_.offered.clear();
    const GateCase cases[] = {
        {"GET /\r\n", "n- /T\r\nn- /M\r\nn- /HOOK\r\nn- /WAIT\r\nn- /LOGIN\r\n"},
        {"GET /LOGIN\r\n", ""},
        {"GET /T\r\n", "nE /T %E007: Access denied\r\n"},
        {"SET /LOGIN.x=1\r\n", "nE /LOGIN %E007: Access denied\r\n"},
        {"CALL /HOOK:run()\r\n", "nE /HOOK %E007: Access denied\r\n"},
        {"GET /T /A\r\n", "-E GET /T /A %E001: Syntax error\r\n"},
    };
    for (const GateCase& c : cases) {
        EXPECT_EQ(run(c.line, client_), c.reply) << c.line;
    }
    // Refused requests never reach the hook.
    EXPECT_TRUE(hook_.offered.empty());
}

TEST_F(BX3CommandProcessorTest, EmptyLineRunsNothingAndGivesAnEmptyReply)
{
    EXPECT_EQ(run("\r\n", client_), "");
}

TEST_F(BX3CommandProcessorTest, OpenAndCloseKeepTheSubscriptions)
{
    EXPECT_EQ(run("OPEN /T\r\n", client_), "o- /T\r\n");
    EXPECT_EQ(run("OPEN /T/*\r\n", client_), "o- /T/*\r\n");
    EXPECT_EQ(run("OPEN /Nope\r\n", client_), "nE /Nope %E002: Not exists\r\n");
    EXPECT_EQ(run("OPEN\r\n", client_), "o- /T\r\no- /T/*\r\n");
    EXPECT_EQ(tree_.t->getOpenCount(), 1u);
    EXPECT_EQ(run("CLOSE /T\r\n", client_), "c- /T\r\n");
    EXPECT_EQ(run("OPEN\r\n", client_), "o- /T/*\r\n");
    EXPECT_EQ(tree_.t->getOpenCount(), 0u);
}

// Calls the processor directly because run() would return just the last text, and the order of
// reply and notification matters here.
TEST_F(BX3CommandProcessorTest, OwnChangeFollowsOwnReply)
{
    NotificationGenerator::getInstance()->enableNotifications();
    RecordingClient other("other");
    run("OPEN /T\r\n", client_);
    run("OPEN /T\r\n", other);
    // Drops the replies to the two OPEN requests, so that the exact comparisons below see the SET
    // alone.
    coordinator_.texts.clear();
    client_.setRemoveable(false);
    processor_.handleCommand(new Bx3ProtocolMessage("SET /T.Text=zz\r\n", &client_));
    EXPECT_EQ(coordinator_.textsFor(&client_),
              (std::vector<std::string>{"pw /T.Text=zz\r\n", "CHG /T.Text=zz\r\n"}));
    EXPECT_EQ(coordinator_.textsFor(&other), std::vector<std::string>{"CHG /T.Text=zz\r\n"});
    EXPECT_EQ(client_.getPendingCommandCount(), 0);
}

}  // namespace
