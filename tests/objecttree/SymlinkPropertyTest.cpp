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
    SymlinkPropertyTest()
        : root(std::make_shared<Bx3Node>("")),
          home(std::make_shared<Bx3Node>("HOME")),
          shown(std::make_shared<Bx3Node>("SHOWN")),
          target(std::make_shared<PropertyText>("Label", "old", 16))
    {
        root->addChildNode(home);
        root->addChildNode(shown);
        home->addProperty(target);
    }

    ScopedRecordingGenerator generator;
    std::shared_ptr<Bx3Node> root;
    std::shared_ptr<Bx3Node> home;
    std::shared_ptr<Bx3Node> shown;
    std::shared_ptr<PropertyText> target;
};

}  // namespace

TEST_F(SymlinkPropertyTest, ShowsTheTargetUnderItsOwnName)
{
    auto mirror = std::make_shared<SymlinkProperty>("Name", target);
    shown->addProperty(mirror);
    PropertyDescriptorList list;
    shown->getPropertyList(&list);
    ASSERT_EQ(1u, list.getPropertyCount());
    EXPECT_STREQ("Name", list.getPropertyDescriptorByIndex(0)->name);
    EXPECT_EQ("old", list.getPropertyDescriptorByIndex(0)->value);
    EXPECT_TRUE(list.getPropertyDescriptorByIndex(0)->filterForbiddenCharacters);

    char value[16] = "new";
    EXPECT_EQ(BX3_OK, shown->setPropertyValue("Name", value, sizeof(value)));
    char stored[16];
    target->getValue(stored, sizeof(stored));
    EXPECT_STREQ("new", stored);
    shown->removeProperty(mirror);
}

TEST_F(SymlinkPropertyTest, EveryOpenNodeHearsOfAChangeTargetFirst)
{
    auto mirror = std::make_shared<SymlinkProperty>("Name", target);
    shown->addProperty(mirror);
    home->openNode();
    shown->openNode();
    target->setValue("new");
    EXPECT_EQ((std::vector<Notification>{{NOTIFICATION_CHG, "/HOME", "Label", "new"},
                                         {NOTIFICATION_CHG, "/SHOWN", "Name", "new"}}),
              generator.recorder.notifications());
    shown->removeProperty(mirror);
}

TEST_F(SymlinkPropertyTest, ReadOnlyAndManualAreTheTargets)
{
    auto mirror = std::make_shared<SymlinkProperty>("Name", target);
    shown->addProperty(mirror);
    target->setManual("the label");
    mirror->setManual("ignored");
    EXPECT_STREQ("the label", mirror->getManual());

    mirror->setReadOnly(true);  // the mirror's own flag is not what SET asks
    char value[16] = "a";
    EXPECT_EQ(BX3_OK, shown->setPropertyValue("Name", value, sizeof(value)));

    target->setReadOnly(true);
    char refused[16] = "b";
    EXPECT_EQ(BX3_ACCESS_DENIED, shown->setPropertyValue("Name", refused, sizeof(refused)));
    shown->removeProperty(mirror);
}

TEST_F(SymlinkPropertyTest, ADestroyedMirrorHearsNoMore)
{
    shown->openNode();
    {
        auto mirror = std::make_shared<SymlinkProperty>("Name", target);
        shown->addProperty(mirror);
        shown->removeProperty(mirror);
    }
    generator.recorder.clear();
    target->setValue("later");
    EXPECT_TRUE(generator.recorder.notifications().empty());
}

TEST_F(SymlinkPropertyTest, OpeningTheShowingNodeReachesTheTarget)
{
    auto spy = std::make_shared<OpenSpy>();
    auto mirror = std::make_shared<SymlinkProperty>("Spy", spy);
    shown->addProperty(mirror);
    shown->openNode();
    shown->closeNode();
    EXPECT_EQ(1, spy->opened);
    EXPECT_EQ(1, spy->closed);
    shown->removeProperty(mirror);
}

TEST_F(SymlinkPropertyTest, AMirrorOfAMirrorFollowsToo)
{
    auto mirror = std::make_shared<SymlinkProperty>("Name", target);
    auto second = std::make_shared<SymlinkProperty>("Again", mirror);
    shown->addProperty(mirror);
    home->addProperty(second);
    home->openNode();
    shown->openNode();
    target->setValue("deep");
    EXPECT_EQ((std::vector<Notification>{{NOTIFICATION_CHG, "/HOME", "Label", "deep"},
                                         {NOTIFICATION_CHG, "/SHOWN", "Name", "deep"},
                                         {NOTIFICATION_CHG, "/HOME", "Again", "deep"}}),
              generator.recorder.notifications());
    home->removeProperty(second);
    shown->removeProperty(mirror);
}
