/*
 * Checks a node that mirrors a remote board node as local properties, using an emulated board over
 * the fixture's link. init() reads the remote properties, creates shortened local copies and
 * subscribes with OPEN; from then on CHG lines update the copies, and real changes are announced
 * under the local name IB1. deinit() ends the subscription but leaves the copies, which
 * removeCopies() takes away. Updates arrive asynchronously, so the tests wait for a value instead
 * of reading it straight after a change.
 */
#include "BoardLinkFixture.h"
#include "RecordingNotifications.h"

#include "boards/CachedMountedNode.h"
#include "boards/SubscriptionHandler.h"
#include "objecttree/PropertyDescriptorList.h"
#include "objecttree/PropertyText.h"
#include "sim/BoardHealth.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace board_link_test {
namespace {

class CachedMountedNodeTest : public BoardLinkTest
{
protected:
    // The local copy's text, or an empty string when there is no such property. That lets it be
    // polled before a copy exists.
    std::string value(const char* name)
    {
        std::shared_ptr<Property> property = health_->getPropertyPointer(name);
        std::string text;
        if (property) {
            EXPECT_EQ(property->getValueText(text), BX3_OK);
        }
        return text;
    }
    void SetUp() override
    {
        BoardLinkTest::SetUp();
        // Needs the device, so the base class has to be set up first.
        health_ = std::make_unique<CachedMountedNode>("IB1", device_.get(), "/SYS/HEALTH");
    }
    void TearDown() override
    {
        // The node holds a plain pointer to the device and must go before the base class takes the
        // link down.
        health_.reset();
        BoardLinkTest::TearDown();
    }

    std::unique_ptr<CachedMountedNode> health_;
};

TEST_F(CachedMountedNodeTest, CopiesEveryPropertyAsAShortText)
{
    // A hundred characters, more than a copy keeps, so the copy below is expected to be cut to
    // kCopyLength.
    board_->addProperty("/SYS/HEALTH", "Note", std::string(100, 'n'), false);
    ASSERT_TRUE(health_->init());
    PropertyDescriptorList copies;
    EXPECT_EQ(health_->getPropertyList(&copies), BX3_OK);
    // The board's sixteen and the note.
    ASSERT_EQ(copies.getPropertyCount(), 17U);
    EXPECT_STREQ(copies.getPropertyDescriptorByIndex(0)->name, "Temperature0");
    EXPECT_EQ(value("Temperature0"), "41.00 C;0.00;70.00;0.00;80.00;41.00;41.00");
    EXPECT_EQ(value("Note"), std::string(CachedMountedNode::kCopyLength, 'n'));
    EXPECT_TRUE(board_->waitForCommand("OPEN /SYS/HEALTH", kPatienceMs));
}

TEST_F(CachedMountedNodeTest, FollowsChangesAndAnnouncesOnlyRealOnes)
{
    RecordingNotifications notifications;
    ASSERT_TRUE(health_->init());
    ASSERT_TRUE(board_->waitForCommand("OPEN /SYS/HEALTH", kPatienceMs));
    EXPECT_EQ(health_->openNode(), BX3_OK);
    // One line repeats the present value and the other names a property without a copy. They are
    // sent ahead of the real change, so once Warning shows, they have been handled without an
    // announcement.
    board_->send("CHG /SYS/HEALTH.TemperatureState=OK\r\nCHG /SYS/HEALTH.Unknown=1\r\n");
    board_->setValue("/SYS/HEALTH", "TemperatureState", "Warning");
    ASSERT_TRUE(eventually([&] { return value("TemperatureState") == "Warning"; }));
    EXPECT_EQ(notifications.lines(), std::vector<std::string>{"CHG IB1.TemperatureState=Warning"});
    // A change beyond the kept characters is no change.
    const std::string longer(CachedMountedNode::kCopyLength, 'n');
    board_->addProperty("/SYS/HEALTH", "TemperatureState", longer + "a", true);
    ASSERT_TRUE(eventually([&] { return value("TemperatureState") == longer; }));
    // The new value differs from the last only behind the kept characters, so the copy stays
    // equal. The voltage change after it marks the point where this one has been processed.
    board_->setValue("/SYS/HEALTH", "TemperatureState", longer + "b");
    board_->setValue("/SYS/HEALTH", "VoltageState", "Warning");
    ASSERT_TRUE(eventually([&] { return value("VoltageState") == "Warning"; }));
    // The three are the change to Warning, the long text and the voltage state; the cut-off
    // difference added none.
    EXPECT_EQ(notifications.lines().size(), 3U);
    EXPECT_EQ(health_->closeNode(), BX3_OK);
}

TEST_F(CachedMountedNodeTest, AReadOnlyRemotePropertyGivesAReadOnlyCopy)
{
    board_->addProperty("/SYS/HEALTH", "Limit", "70", false);
    ASSERT_TRUE(health_->init());
    char text[16] = "50";
    // The copy takes over the read-only flag of the remote property, so the write is refused
    // locally.
    EXPECT_EQ(health_->setPropertyValue("TemperatureState", text, sizeof text), BX3_ACCESS_DENIED);
    std::strcpy(text, "75");
    EXPECT_EQ(health_->setPropertyValue("Limit", text, sizeof text), BX3_OK);
    EXPECT_EQ(value("Limit"), "75");
    // The copy is local: the board keeps its own value.
    EXPECT_EQ(board_->getValue("/SYS/HEALTH", "Limit"), "70");
}

TEST_F(CachedMountedNodeTest, AnEmptyRemoteNodeIsCopiedAsNothing)
{
    for (const sim::BoardHealth::Value& health : sim::BoardHealth().values()) {
        board_->removeProperty("/SYS/HEALTH", health.name);
    }
    ASSERT_TRUE(health_->init());
    PropertyDescriptorList copies;
    EXPECT_EQ(health_->getPropertyList(&copies), BX3_OK);
    EXPECT_EQ(copies.getPropertyCount(), 0U);
    // A node without properties is still subscribed.
    EXPECT_TRUE(board_->waitForCommand("OPEN /SYS/HEALTH", kPatienceMs));
}

TEST_F(CachedMountedNodeTest, WithoutABoardNothingIsCopiedOrSubscribed)
{
    link_.dropStream();
    // Without a stream init() fails, and it must leave neither copies nor an open path behind.
    EXPECT_FALSE(health_->init());
    PropertyDescriptorList copies;
    EXPECT_EQ(health_->getPropertyList(&copies), BX3_OK);
    EXPECT_EQ(copies.getPropertyCount(), 0U);
    EXPECT_TRUE(device_->getSubscriptionHandler()->getOpenNodesList().empty());
}

TEST_F(CachedMountedNodeTest, AfterDeinitTheCopiesStayUntilRemoved)
{
    // A property of the node itself with the same name as a remote one: init() must not replace it
    // and removeCopies() must not remove it.
    auto own = std::make_shared<PropertyText>("TemperatureState", "local", 16);
    health_->addProperty(std::static_pointer_cast<Property>(own));
    ASSERT_TRUE(health_->init());
    EXPECT_EQ(value("TemperatureState"), "local");  // the node's own property keeps its name
    health_->deinit();
    // Once the CLOSE has arrived the board's changes no longer concern this node, so the copy
    // keeps its old OK.
    ASSERT_TRUE(board_->waitForCommand("CLOSE /SYS/HEALTH", kPatienceMs));
    board_->setValue("/SYS/HEALTH", "VoltageState", "Warning");
    EXPECT_EQ(value("VoltageState"), "OK");
    health_->removeCopies();
    PropertyDescriptorList left;
    EXPECT_EQ(health_->getPropertyList(&left), BX3_OK);
    ASSERT_EQ(left.getPropertyCount(), 1U);
    EXPECT_STREQ(left.getPropertyDescriptorByIndex(0)->name, "TemperatureState");
    // A second init() reads the board afresh and picks up the change that was missed in between.
    ASSERT_TRUE(health_->init());
    EXPECT_EQ(value("VoltageState"), "Warning");
    health_->removeProperty(std::static_pointer_cast<Property>(own));
}

}  // namespace
}  // namespace board_link_test
