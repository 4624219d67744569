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
        generator_->reset();
        generator_->setMessageCoordinator(&coordinator_);
        generator_->enableNotifications();
        // The tree notifies only for nodes somebody opened.
        EXPECT_EQ(tree_.root->openNode(), BX3_OK);
        EXPECT_EQ(tree_.t->openNode(), BX3_OK);
        EXPECT_EQ(tree_.a->openNode(), BX3_OK);
    }
    void TearDown() override { generator_->reset(); }

    void setText(const char* value) { FixtureTree::set(*tree_.text, value); }

    NotificationGenerator* generator_ = NotificationGenerator::getInstance();
    FakeCoordinator coordinator_;
    FixtureTree tree_;
    RecordingClient x_{"x"};
    RecordingClient y_{"y"};
};

TEST_F(NotificationGeneratorTest, ChangeReachesSubscribersOfItsNodeOnly)
{
    generator_->addSubscriber(&x_, "/T");
    generator_->addSubscriber(&y_, "/T/A");
    setText("new");
    FixtureTree::set(*tree_.x, "5");
    EXPECT_EQ(coordinator_.textsFor(&x_), Lines{"CHG /T.Text=new\r\n"});
    EXPECT_EQ(coordinator_.textsFor(&y_), Lines{"CHG /T/A.x=5\r\n"});
}

TEST_F(NotificationGeneratorTest, CreatedAndDeletedNodesAndPropertiesGoToTheParentsSubscribers)
{
    generator_->addSubscriber(&x_, "/T");
    auto k = std::make_shared<Bx3Node>("K");
    tree_.t->addChildNode(k);
    auto p = std::make_shared<PropertyText>("P", "v", 8);
    tree_.t->addProperty(p);
    tree_.t->removeProperty(p);
    tree_.t->removeChildNode(k);
    EXPECT_EQ(coordinator_.textsFor(&x_),
              (Lines{"NEW /T/K\r\n", "NEW pw /T.P=v\r\n", "DEL pw /T.P\r\n", "DEL /T/K\r\n"}));

    // A child of the root is reported to the subscribers of "/".
    generator_->addSubscriber(&y_, "/");
    auto r = std::make_shared<Bx3Node>("R");
    tree_.root->addChildNode(r);
    EXPECT_EQ(coordinator_.textsFor(&y_), Lines{"NEW /R\r\n"});
}

TEST_F(NotificationGeneratorTest, RemovedNodeTakesItsSubscriptionsAlong)
{
    auto k = std::make_shared<Bx3Node>("K");
    tree_.t->addChildNode(k);
    generator_->addSubscriber(&x_, "/T/K");
    generator_->addSubscriber(&x_, "/T");
    tree_.t->removeChildNode(k);
    ChildNodeNameList left;
    generator_->getClientSubscriptions(&x_, left);
    ASSERT_EQ(left.getElementCount(), 1u);
    EXPECT_STREQ(left.getElement(0), "/T");
}

TEST_F(NotificationGeneratorTest, OwnChangeIsHeldBackUntilTheRequestEnds)
{
    generator_->addSubscriber(&x_, "/T");
    generator_->addSubscriber(&y_, "/T");
    generator_->addSubscriber(&x_, "/T/A");
    const String path("/T.Text");
    generator_->startCommandExecution(&x_, path);
    setText("zz");
    FixtureTree::set(*tree_.x, "4");
    // The other client, and another path, are not held back.
    EXPECT_EQ(coordinator_.textsFor(&y_), Lines{"CHG /T.Text=zz\r\n"});
    EXPECT_EQ(coordinator_.textsFor(&x_), Lines{"CHG /T/A.x=4\r\n"});

    generator_->endCommandExecution(&x_, path);
    generator_->sendNotifications(&x_);
    EXPECT_EQ(coordinator_.textsFor(&x_), (Lines{"CHG /T/A.x=4\r\n", "CHG /T.Text=zz\r\n"}));

    // Once the request is over nothing is held back.
    setText("after");
    EXPECT_EQ(coordinator_.textsFor(&x_).back(), "CHG /T.Text=after\r\n");
}

TEST_F(NotificationGeneratorTest, ClientsShareOneNotificationDeletedAfterTheLastTookIt)
{
    generator_->addSubscriber(&x_, "/T");
    generator_->addSubscriber(&y_, "/T/*");
    generator_->addSubscriber(&y_, "/T/A");
    FixtureTree::set(*tree_.x, "2");
    // y fits twice and still gets it once.
    ASSERT_EQ(coordinator_.responses.size(), 1u);
    generator_->addSubscriber(&x_, "/T/A");
    FixtureTree::set(*tree_.x, "3");
    ASSERT_EQ(coordinator_.responses.size(), 3u);
    Response* shared = coordinator_.responses[1].second;
    EXPECT_EQ(coordinator_.responses[2].second, shared);
    shared->setHandledByClient(&y_);
    EXPECT_FALSE(shared->isDeletable());
    EXPECT_FALSE(shared->isReadyForClient(&y_));
    EXPECT_TRUE(shared->isReadyForClient(&x_));
}

TEST_F(NotificationGeneratorTest, NothingWhileDisabledAndNothingLater)
{
    generator_->addSubscriber(&x_, "/T");
    generator_->disableNotifications();
    setText("quiet");
    generator_->enableNotifications();
    generator_->sendNotifications(&x_);
    EXPECT_TRUE(coordinator_.textsFor(&x_).empty());
}

TEST_F(NotificationGeneratorTest, ClientsWithoutATextWriterGetNothing)
{
    RecordingClient debug("debug", ProtocolType::Debug);
    generator_->addSubscriber(&debug, "/T");
    generator_->addSubscriber(&x_, "/T");
    setText("seen");
    EXPECT_TRUE(coordinator_.textsFor(&debug).empty());
    EXPECT_EQ(coordinator_.textsFor(&x_), Lines{"CHG /T.Text=seen\r\n"});
}

TEST_F(NotificationGeneratorTest, RemovedClientLosesSubscriptionsAndWhatWasHeldBack)
{
    generator_->addSubscriber(&x_, "/T");
    const String path("/T.Text");
    generator_->startCommandExecution(&x_, path);
    setText("held");
    ASSERT_TRUE(coordinator_.textsFor(&x_).empty());
    generator_->removeClient(&x_);
    // Handed to the coordinator, which drops it for a client that is gone.
    EXPECT_EQ(coordinator_.textsFor(&x_), Lines{"CHG /T.Text=held\r\n"});
    generator_->endCommandExecution(&x_, path);
    setText("later");
    EXPECT_EQ(coordinator_.textsFor(&x_).size(), 1u);
}

TEST_F(NotificationGeneratorTest, PrintsOnlyTheHeading)
{
    generator_->addSubscriber(&x_, "/T");
    ::testing::internal::CaptureStdout();
    generator_->printSubscriptions();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n\n  Active subscriptions:\n\n\n");
}

}  // namespace

namespace {

// Open counts follow the subscriptions: a repeated OPEN adds nothing, and
// the end of a subscription, however it comes, undoes exactly its count.
TEST_F(NotificationGeneratorTest, OpenCountsFollowTheSubscriptions)
{
    const unsigned int t = tree_.t->getOpenCount();
    const unsigned int a = tree_.a->getOpenCount();
    generator_->addSubscriber(&x_, "/T");
    generator_->addSubscriber(&x_, "/T");
    EXPECT_EQ(tree_.t->getOpenCount(), t + 1);
    generator_->removeSubscriber(&x_, "/T");
    EXPECT_EQ(tree_.t->getOpenCount(), t);
    // CLOSE of what the client never opened takes nobody else's count.
    generator_->addSubscriber(&y_, "/T");
    generator_->removeSubscriber(&x_, "/T");
    EXPECT_EQ(tree_.t->getOpenCount(), t + 1);

    generator_->addSubscriber(&x_, "/T");
    generator_->addSubscriber(&x_, "/T/*");
    EXPECT_EQ(tree_.t->getOpenCount(), t + 2);
    EXPECT_EQ(tree_.a->getOpenCount(), a + 1);
    generator_->removeClient(&x_);
    EXPECT_EQ(tree_.t->getOpenCount(), t + 1);
    EXPECT_EQ(tree_.a->getOpenCount(), a);
    generator_->removeClient(&y_);
    EXPECT_EQ(tree_.t->getOpenCount(), t);

    // The last subscriber leaving a node closes it.
    auto k = std::make_shared<Bx3Node>("K");
    tree_.t->addChildNode(k);
    for (int cycle = 0; cycle < 3; ++cycle) {
        RecordingClient passing("passing");
        generator_->addSubscriber(&passing, "/T/K");
        EXPECT_EQ(k->getOpenCount(), 1u);
        generator_->removeClient(&passing);
    }
    EXPECT_EQ(k->getOpenCount(), 0u);
    // A node taken out of the tree is closed with its subscriptions.
    generator_->addSubscriber(&x_, "/T/K");
    tree_.t->removeChildNode(k);
    EXPECT_EQ(k->getOpenCount(), 0u);
}

// A control system that opened a large tree and goes leaves its memory free
// but with the process: the coordinator is asked to give it back, once per
// so many closed nodes, not per subscription.
TEST_F(NotificationGeneratorTest, ClosingManyNodesAsksForTheMemoryBack)
{
    constexpr std::size_t kMany = NotificationGenerator::kGiveBackAfterClosedNodes;
    auto many = std::make_shared<Bx3Node>("MANY");
    tree_.t->addChildNode(many);
    for (std::size_t i = 0; i < kMany; ++i) {
        many->addChildNode(std::make_shared<Bx3Node>(("N" + std::to_string(i)).c_str()));
    }
    generator_->addSubscriber(&x_, "/T/MANY/*");
    generator_->addSubscriber(&y_, "/T/MANY/N0");
    generator_->removeSubscriber(&y_, "/T/MANY/N0");
    EXPECT_EQ(coordinator_.memoryGivenBack.load(), 0);
    generator_->removeClient(&x_);
    EXPECT_EQ(coordinator_.memoryGivenBack.load(), 1);
    // The count starts again: a few closes more ask for nothing.
    generator_->addSubscriber(&y_, "/T/MANY/N1");
    generator_->removeClient(&y_);
    EXPECT_EQ(coordinator_.memoryGivenBack.load(), 1);
    tree_.t->removeChildNode(many);
}

// Through a mirror the subscription holds a sub-mirror open; the client's
// leaving releases it and the linked node's count.
TEST_F(NotificationGeneratorTest, AClientLeavingReleasesTheSubMirrorItOpened)
{
    const unsigned int a = tree_.a->getOpenCount();
    std::weak_ptr<Bx3Node> subMirror = NodeStructure::getInstance()->getNode(NodePath("/M/A"));
    ASSERT_TRUE(subMirror.expired());
    {
        RecordingClient leaving("leaving");
        generator_->addSubscriber(&leaving, "/M/A");
        subMirror = NodeStructure::getInstance()->getNode(NodePath("/M/A"));
        EXPECT_FALSE(subMirror.expired());
        EXPECT_EQ(tree_.a->getOpenCount(), a + 1);
        generator_->removeClient(&leaving);
    }
    EXPECT_TRUE(subMirror.expired());
    EXPECT_EQ(tree_.a->getOpenCount(), a);
}

// However many subscriptions there are to other paths, a change reaches
// the subscribers of its node and of its parent's "/*", in the order they
// subscribed, each once.
TEST_F(NotificationGeneratorTest, SubscriptionsToOtherPathsChangeNothingOfAChangesAddressees)
{
    RecordingClient crowd("crowd");
    RecordingClient w("w");
    generator_->addSubscriber(&y_, "/T/*");
    for (int i = 0; i < 10000; ++i) {
        generator_->addSubscriber(&crowd, ("/T/A/N" + std::to_string(i)).c_str());
    }
    generator_->addSubscriber(&crowd, "/T/A/*");
    generator_->addSubscriber(&x_, "/T/A");
    generator_->addSubscriber(&w, "/T/A");
    generator_->addSubscriber(&y_, "/T/A");
    FixtureTree::set(*tree_.x, "7");
    FixtureTree::set(*tree_.x, "8");
    std::vector<std::pair<ProtocolClient*, std::string>> texts;
    {
        std::lock_guard<std::mutex> lock(coordinator_.mutex);
        texts = coordinator_.texts;
    }
    const std::vector<std::pair<ProtocolClient*, std::string>> expected = {
        {&y_, "CHG /T/A.x=7\r\n"}, {&x_, "CHG /T/A.x=7\r\n"}, {&w, "CHG /T/A.x=7\r\n"},
        {&y_, "CHG /T/A.x=8\r\n"}, {&x_, "CHG /T/A.x=8\r\n"}, {&w, "CHG /T/A.x=8\r\n"}};
    EXPECT_EQ(texts, expected);
    generator_->removeClient(&crowd);
    generator_->removeClient(&w);
}

}  // namespace
