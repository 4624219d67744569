#include "DispatchTestSupport.h"

#include "objecttree/ChildNodeNameList.h"
#include "objecttree/NodeStructure.h"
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
        EXPECT_EQ(tree.root->openNode(), BX3_OK);
        EXPECT_EQ(tree.t->openNode(), BX3_OK);
        EXPECT_EQ(tree.a->openNode(), BX3_OK);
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

namespace {

// Open counts follow the subscriptions: a repeated OPEN adds nothing, and
// the end of a subscription, however it comes, undoes exactly its count.
TEST_F(NotificationGeneratorTest, OpenCountsFollowTheSubscriptions)
{
    const unsigned int t = tree.t->getOpenCount();
    const unsigned int a = tree.a->getOpenCount();
    generator->addSubscriber(&x, "/T");
    generator->addSubscriber(&x, "/T");
    EXPECT_EQ(tree.t->getOpenCount(), t + 1);
    generator->removeSubscriber(&x, "/T");
    EXPECT_EQ(tree.t->getOpenCount(), t);
    // CLOSE of what the client never opened takes nobody else's count.
    generator->addSubscriber(&y, "/T");
    generator->removeSubscriber(&x, "/T");
    EXPECT_EQ(tree.t->getOpenCount(), t + 1);

    generator->addSubscriber(&x, "/T");
    generator->addSubscriber(&x, "/T/*");
    EXPECT_EQ(tree.t->getOpenCount(), t + 2);
    EXPECT_EQ(tree.a->getOpenCount(), a + 1);
    generator->removeClient(&x);
    EXPECT_EQ(tree.t->getOpenCount(), t + 1);
    EXPECT_EQ(tree.a->getOpenCount(), a);
    generator->removeClient(&y);
    EXPECT_EQ(tree.t->getOpenCount(), t);

    // The last subscriber leaving a node closes it.
    auto k = std::make_shared<Bx3Node>("K");
    tree.t->addChildNode(k);
    for (int cycle = 0; cycle < 3; ++cycle) {
        RecordingClient passing("passing");
        generator->addSubscriber(&passing, "/T/K");
        EXPECT_EQ(k->getOpenCount(), 1u);
        generator->removeClient(&passing);
    }
    EXPECT_EQ(k->getOpenCount(), 0u);
    // A node taken out of the tree is closed with its subscriptions.
    generator->addSubscriber(&x, "/T/K");
    tree.t->removeChildNode(k);
    EXPECT_EQ(k->getOpenCount(), 0u);
}

// Through a mirror the subscription holds a sub-mirror open; the client's
// leaving releases it and the linked node's count.
TEST_F(NotificationGeneratorTest, AClientLeavingReleasesTheSubMirrorItOpened)
{
    const unsigned int a = tree.a->getOpenCount();
    std::weak_ptr<Bx3Node> subMirror = NodeStructure::getInstance()->getNode(NodePath("/M/A"));
    ASSERT_TRUE(subMirror.expired());
    {
        RecordingClient leaving("leaving");
        generator->addSubscriber(&leaving, "/M/A");
        subMirror = NodeStructure::getInstance()->getNode(NodePath("/M/A"));
        EXPECT_FALSE(subMirror.expired());
        EXPECT_EQ(tree.a->getOpenCount(), a + 1);
        generator->removeClient(&leaving);
    }
    EXPECT_TRUE(subMirror.expired());
    EXPECT_EQ(tree.a->getOpenCount(), a);
}

// However many subscriptions there are to other paths, a change reaches
// the subscribers of its node and of its parent's "/*", in the order they
// subscribed, each once.
TEST_F(NotificationGeneratorTest, SubscriptionsToOtherPathsChangeNothingOfAChangesAddressees)
{
    RecordingClient crowd("crowd");
    RecordingClient w("w");
    generator->addSubscriber(&y, "/T/*");
    for (int i = 0; i < 10000; ++i) {
        generator->addSubscriber(&crowd, ("/T/A/N" + std::to_string(i)).c_str());
    }
    generator->addSubscriber(&crowd, "/T/A/*");
    generator->addSubscriber(&x, "/T/A");
    generator->addSubscriber(&w, "/T/A");
    generator->addSubscriber(&y, "/T/A");
    FixtureTree::set(*tree.x, "7");
    FixtureTree::set(*tree.x, "8");
    std::vector<std::pair<ProtocolClient*, std::string>> texts;
    {
        std::lock_guard<std::mutex> lock(coordinator.mutex);
        texts = coordinator.texts;
    }
    const std::vector<std::pair<ProtocolClient*, std::string>> expected = {
        {&y, "CHG /T/A.x=7\r\n"}, {&x, "CHG /T/A.x=7\r\n"}, {&w, "CHG /T/A.x=7\r\n"},
        {&y, "CHG /T/A.x=8\r\n"}, {&x, "CHG /T/A.x=8\r\n"}, {&w, "CHG /T/A.x=8\r\n"}};
    EXPECT_EQ(texts, expected);
    generator->removeClient(&crowd);
    generator->removeClient(&w);
}

}  // namespace
