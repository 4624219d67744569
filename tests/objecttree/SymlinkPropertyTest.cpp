/*
 * Tests a property that shows another property under a name of its own, possibly on a different
 * node. The fixture puts the target on one node, and most tests hang a mirror of it on a second
 * one, then read, set or open through that node. Values set through the mirror end up in the
 * target, and changes of the target travel back out through its mirrors. The recorder keeps the
 * path, name and order of each announcement.
 */
#include "RecordingNotificationGenerator.h"

#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyDescriptorList.h"
#include "objecttree/PropertyText.h"
#include "objecttree/SymlinkProperty.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Notification = RecordingNotificationGenerator::Notification;

// Counts how often a property is told that the node showing it was opened or closed.
class OpenSpy : public PropertyText
{
public:
    OpenSpy() : PropertyText("Spy", "", 8) {}
    void handleParentOpened() override { ++opened; }
    void handleParentClosed() override { ++closed; }
    int opened = 0;
    int closed = 0;
};

class SymlinkPropertyTest : public ::testing::Test
{
protected:
    // The target goes on HOME, while SHOWN starts without properties, so that each test decides
    // what it shows.
    SymlinkPropertyTest()
        : root_(std::make_shared<Bx3Node>("")),
          home_(std::make_shared<Bx3Node>("HOME")),
          shown_(std::make_shared<Bx3Node>("SHOWN")),
          target_(std::make_shared<PropertyText>("Label", "old", 16))
    {
        root_->addChildNode(home_);
        root_->addChildNode(shown_);
        home_->addProperty(target_);
    }

    // Declared first, the recorder is destroyed after the nodes and the target.
    ScopedRecordingGenerator generator_;
    std::shared_ptr<Bx3Node> root_;
    std::shared_ptr<Bx3Node> home_;
    std::shared_ptr<Bx3Node> shown_;
    std::shared_ptr<PropertyText> target_;
};

}  // namespace

TEST_F(SymlinkPropertyTest, ShowsTheTargetUnderItsOwnName)
{
    auto mirror = std::make_shared<SymlinkProperty>("Name", target_);
    shown_->addProperty(mirror);
    PropertyDescriptorList list;
    EXPECT_EQ(shown_->getPropertyList(&list), BX3_OK);
    ASSERT_EQ(1u, list.getPropertyCount());
    // The name is the mirror's own and the value is the target's.
    EXPECT_STREQ("Name", list.getPropertyDescriptorByIndex(0)->name);
    EXPECT_EQ("old", list.getPropertyDescriptorByIndex(0)->value);
    EXPECT_TRUE(list.getPropertyDescriptorByIndex(0)->filterForbiddenCharacters);

    char value[16] = "new";
    EXPECT_EQ(BX3_OK, shown_->setPropertyValue("Name", value, sizeof(value)));
    char stored[16];
    // Reading the target itself, not the mirror, proves that the SET went through to it.
    EXPECT_EQ(target_->getValue(stored, sizeof(stored)), BX3_OK);
    EXPECT_STREQ("new", stored);
    shown_->removeProperty(mirror);
}

TEST_F(SymlinkPropertyTest, EveryOpenNodeHearsOfAChangeTargetFirst)
{
    auto mirror = std::make_shared<SymlinkProperty>("Name", target_);
    shown_->addProperty(mirror);
    EXPECT_EQ(home_->openNode(), BX3_OK);
    EXPECT_EQ(shown_->openNode(), BX3_OK);
    EXPECT_EQ(target_->setValue("new"), BX3_OK);
    // Each node announces the change under its own path and property name, the target's node ahead
    // of the mirror's.
    EXPECT_EQ((std::vector<Notification>{{NOTIFICATION_CHG, "/HOME", "Label", "new"},
                                         {NOTIFICATION_CHG, "/SHOWN", "Name", "new"}}),
              generator_.recorder.notifications());
    shown_->removeProperty(mirror);
}

TEST_F(SymlinkPropertyTest, ReadOnlyAndManualAreTheTargets)
{
    auto mirror = std::make_shared<SymlinkProperty>("Name", target_);
    shown_->addProperty(mirror);
    target_->setManual("the label");
    mirror->setManual("ignored");
    // The text given to the mirror is dropped, so reading the manual there returns the target's.
    EXPECT_STREQ("the label", mirror->getManual());

    mirror->setReadOnly(true);  // the mirror's own flag is not what SET asks
    char value[16] = "a";
    EXPECT_EQ(BX3_OK, shown_->setPropertyValue("Name", value, sizeof(value)));

    // The same SET is refused from here on, because the flag that counts is the target's.
    target_->setReadOnly(true);
    char refused[16] = "b";
    EXPECT_EQ(BX3_ACCESS_DENIED, shown_->setPropertyValue("Name", refused, sizeof(refused)));
    shown_->removeProperty(mirror);
}

TEST_F(SymlinkPropertyTest, ADestroyedMirrorHearsNoMore)
{
    // The node stays open throughout, so the silence checked at the end cannot come from a closed
    // node.
    EXPECT_EQ(shown_->openNode(), BX3_OK);
    {
        auto mirror = std::make_shared<SymlinkProperty>("Name", target_);
        shown_->addProperty(mirror);
        // The block's own pointer is the last one after this, so the mirror dies at the closing
        // brace. From then on the target must not pass changes to it.
        shown_->removeProperty(mirror);
    }
    generator_.recorder.clear();
    EXPECT_EQ(target_->setValue("later"), BX3_OK);
    EXPECT_TRUE(generator_.recorder.notifications().empty());
}

TEST_F(SymlinkPropertyTest, OpeningTheShowingNodeReachesTheTarget)
{
    // The spy is added to no node, so the calls it counts can reach it through the mirror alone.
    auto spy = std::make_shared<OpenSpy>();
    auto mirror = std::make_shared<SymlinkProperty>("Spy", spy);
    shown_->addProperty(mirror);
    EXPECT_EQ(shown_->openNode(), BX3_OK);
    EXPECT_EQ(shown_->closeNode(), BX3_OK);
    // One open and one close of the node arrive exactly once each.
    EXPECT_EQ(1, spy->opened);
    EXPECT_EQ(1, spy->closed);
    shown_->removeProperty(mirror);
}

TEST_F(SymlinkPropertyTest, AMirrorOfAMirrorFollowsToo)
{
    auto mirror = std::make_shared<SymlinkProperty>("Name", target_);
    // This one links to the first mirror, not to the target, so a change has to pass through two
    // links.
    auto second = std::make_shared<SymlinkProperty>("Again", mirror);
    shown_->addProperty(mirror);
    home_->addProperty(second);
    EXPECT_EQ(home_->openNode(), BX3_OK);
    EXPECT_EQ(shown_->openNode(), BX3_OK);
    EXPECT_EQ(target_->setValue("deep"), BX3_OK);
    // The announcements follow the chain: target, first mirror, second mirror. HOME appears twice,
    // since it holds both ends of the chain, and its two entries are not grouped together.
    EXPECT_EQ((std::vector<Notification>{{NOTIFICATION_CHG, "/HOME", "Label", "deep"},
                                         {NOTIFICATION_CHG, "/SHOWN", "Name", "deep"},
                                         {NOTIFICATION_CHG, "/HOME", "Again", "deep"}}),
              generator_.recorder.notifications());
    home_->removeProperty(second);
    shown_->removeProperty(mirror);
}
