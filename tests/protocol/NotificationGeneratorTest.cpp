#include "DispatchTestSupport.h"

#include "objecttree/ChildNodeNameList.h"
#include "protocol/ProtocolNotification.h"
#include "runtime/String.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using dispatch_test::FakeCoordinator;
using dispatch_test::FixtureTree;
using dispatch_test::RecordingClient;

using Lines = std::vector<std::string>;

class NotificationGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        generator->reset();
        generator->setMessageCoordinator(&coordinator);
        generator->enableNotifications();
        // The tree notifies only for nodes somebody opened.
        tree.root->openNode();
        tree.t->openNode();
        tree.a->openNode();
    }
    void TearDown() override { generator->reset(); }

    void setText(const char* value) { FixtureTree::set(*tree.text, value); }

    NotificationGenerator* generator = NotificationGenerator::getInstance();
    FakeCoordinator coordinator;
    FixtureTree tree;
    RecordingClient x{"x"};
    RecordingClient y{"y"};
};

TEST_F(NotificationGeneratorTest, ChangeReachesSubscribersOfItsNodeOnly)
{
    generator->addSubscriber(&x, "/T");
    generator->addSubscriber(&y, "/T/A");
    setText("new");
    FixtureTree::set(*tree.x, "5");
    EXPECT_EQ(coordinator.textsFor(&x), Lines{"CHG /T.Text=new\r\n"});
    EXPECT_EQ(coordinator.textsFor(&y), Lines{"CHG /T/A.x=5\r\n"});
}

TEST_F(NotificationGeneratorTest, CreatedAndDeletedNodesAndPropertiesGoToTheParentsSubscribers)
{
    generator->addSubscriber(&x, "/T");
    auto k = std::make_shared<Bx3Node>("K");
    tree.t->addChildNode(k);
    auto p = std::make_shared<PropertyText>("P", "v", 8);
    tree.t->addProperty(p);
    tree.t->removeProperty(p);
    tree.t->removeChildNode(k);
    EXPECT_EQ(coordinator.textsFor(&x),
              (Lines{"NEW /T/K\r\n", "NEW pw /T.P=v\r\n", "DEL pw /T.P\r\n", "DEL /T/K\r\n"}));

    // A child of the root is reported to the subscribers of "/".
    generator->addSubscriber(&y, "/");
    auto r = std::make_shared<Bx3Node>("R");
    tree.root->addChildNode(r);
    EXPECT_EQ(coordinator.textsFor(&y), Lines{"NEW /R\r\n"});
}

TEST_F(NotificationGeneratorTest, RemovedNodeTakesItsSubscriptionsAlong)
{
    auto k = std::make_shared<Bx3Node>("K");
    tree.t->addChildNode(k);
    generator->addSubscriber(&x, "/T/K");
    generator->addSubscriber(&x, "/T");
    tree.t->removeChildNode(k);
    ChildNodeNameList left;
    generator->getClientSubscriptions(&x, left);
    ASSERT_EQ(left.getElementCount(), 1u);
    EXPECT_STREQ(left.getElement(0), "/T");
}

TEST_F(NotificationGeneratorTest, OwnChangeIsHeldBackUntilTheRequestEnds)
{
    generator->addSubscriber(&x, "/T");
    generator->addSubscriber(&y, "/T");
    generator->addSubscriber(&x, "/T/A");
    const String path("/T.Text");
    generator->startCommandExecution(&x, path);
    setText("zz");
    FixtureTree::set(*tree.x, "4");
    // The other client, and another path, are not held back.
    EXPECT_EQ(coordinator.textsFor(&y), Lines{"CHG /T.Text=zz\r\n"});
    EXPECT_EQ(coordinator.textsFor(&x), Lines{"CHG /T/A.x=4\r\n"});

    generator->endCommandExecution(&x, path);
    generator->sendNotifications(&x);
    EXPECT_EQ(coordinator.textsFor(&x), (Lines{"CHG /T/A.x=4\r\n", "CHG /T.Text=zz\r\n"}));

    // Once the request is over nothing is held back.
    setText("after");
    EXPECT_EQ(coordinator.textsFor(&x).back(), "CHG /T.Text=after\r\n");
}

TEST_F(NotificationGeneratorTest, ClientsShareOneNotificationDeletedAfterTheLastTookIt)
{
    generator->addSubscriber(&x, "/T");
    generator->addSubscriber(&y, "/T/*");
    generator->addSubscriber(&y, "/T/A");
    FixtureTree::set(*tree.x, "2");
    // y fits twice and still gets it once.
    ASSERT_EQ(coordinator.responses.size(), 1u);
    generator->addSubscriber(&x, "/T/A");
    FixtureTree::set(*tree.x, "3");
    ASSERT_EQ(coordinator.responses.size(), 3u);
    Response* shared = coordinator.responses[1].second;
    EXPECT_EQ(coordinator.responses[2].second, shared);
    shared->setHandledByClient(&y);
    EXPECT_FALSE(shared->isDeletable());
    EXPECT_FALSE(shared->isReadyForClient(&y));
    EXPECT_TRUE(shared->isReadyForClient(&x));
}

TEST_F(NotificationGeneratorTest, NothingWhileDisabledAndNothingLater)
{
    generator->addSubscriber(&x, "/T");
    generator->disableNotifications();
    setText("quiet");
    generator->enableNotifications();
    generator->sendNotifications(&x);
    EXPECT_TRUE(coordinator.textsFor(&x).empty());
}

TEST_F(NotificationGeneratorTest, ClientsWithoutATextWriterGetNothing)
{
    RecordingClient debug("debug", ProtocolType::Debug);
    generator->addSubscriber(&debug, "/T");
    generator->addSubscriber(&x, "/T");
    setText("seen");
    EXPECT_TRUE(coordinator.textsFor(&debug).empty());
    EXPECT_EQ(coordinator.textsFor(&x), Lines{"CHG /T.Text=seen\r\n"});
}

TEST_F(NotificationGeneratorTest, RemovedClientLosesSubscriptionsAndWhatWasHeldBack)
{
    generator->addSubscriber(&x, "/T");
    const String path("/T.Text");
    generator->startCommandExecution(&x, path);
    setText("held");
    ASSERT_TRUE(coordinator.textsFor(&x).empty());
    generator->removeClient(&x);
    // Handed to the coordinator, which drops it for a client that is gone.
    EXPECT_EQ(coordinator.textsFor(&x), Lines{"CHG /T.Text=held\r\n"});
    generator->endCommandExecution(&x, path);
    setText("later");
    EXPECT_EQ(coordinator.textsFor(&x).size(), 1u);
}

TEST_F(NotificationGeneratorTest, PrintsOnlyTheHeading)
{
    generator->addSubscriber(&x, "/T");
    ::testing::internal::CaptureStdout();
    generator->printSubscriptions();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n\n  Active subscriptions:\n\n\n");
}

}  // namespace
