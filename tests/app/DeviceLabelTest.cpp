/*
 * Tests the device label, a singleton that hangs a LABEL node under MANAGEMENT, keeps its text in
 * the settings database and announces it through labelChanged. start() subscribes a listener and
 * then runs init(), which loads or creates the label and fires the event. set() changes the label
 * through the node tree, as a client would, and restart() drops the singleton and reopens the
 * database to show what was really stored. The fixture resets the singleton around each test, so
 * that none inherits a label.
 */
#include "app/DeviceLabel.h"

#include "app/FreshSystemRoot.h"
#include "app/SettingsDatabase.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/RecordingNotificationGenerator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A subscriber of the label-changed event, as the mDNS publisher is one.
struct Listener
{
    void onLabel(const std::string& label) { labels.push_back(label); }
    std::vector<std::string> labels;
};

class DeviceLabelTest : public ::testing::Test
{
protected:
    DeviceLabelTest()
        : root_(std::make_shared<Bx3Node>("")), management_(std::make_shared<Bx3Node>("MANAGEMENT"))
    {
        root_->addChildNode(management_);
        DeviceLabel::resetInstance();
    }
    // The reset runs before the members go, so the label is gone while its parent node, the
    // database and the subscribed listener still exist.
    ~DeviceLabelTest() override { DeviceLabel::resetInstance(); }

    DeviceLabel& start()
    {
        DeviceLabel& label = DeviceLabel::getInstance();
        // Subscribed before init(), because init() already announces the label in effect and a
        // later subscriber would miss it.
        label.labelChanged.addDelegate<Listener, &Listener::onLabel>(&listener_);
        label.init(management_);
        return label;
    }
    Bx3ErrorCodes_t set(const std::string& text)
    {
        std::string buffer = text;
        // The property is set from a writable buffer of 4096 bytes; the text is padded with zeros
        // to that size.
        buffer.resize(4096, '\0');
        return management_->getChildNode("LABEL")->setPropertyValue("DeviceLabel", &buffer[0],
                                                                    4096);
    }
    // The daemon ends and starts again on the same database.
    void restart()
    {
        DeviceLabel::resetInstance();
        database_.close();
        database_.open();
        // Cleared so that the list afterwards holds only what the new start announces.
        listener_.labels.clear();
    }

    // A database of this test's own.
    FreshSystemRoot systemRoot_;
    SettingsDatabase database_;
    std::shared_ptr<Bx3Node> root_;
    std::shared_ptr<Bx3Node> management_;
    Listener listener_;
};

TEST_F(DeviceLabelTest, AFreshDatabaseGetsTheModelNameStored)
{
    DeviceLabel& label = start();
    EXPECT_EQ(label.getDeviceLabel(), DeviceLabel::kDefaultLabel);
    EXPECT_EQ(database_.stored("/MANAGEMENT/LABEL", "DeviceLabel"), "ZARN-QD24K");
    EXPECT_EQ(listener_.labels, std::vector<std::string>{"ZARN-QD24K"});
    // LABEL is MANAGEMENT's first child.
    ChildNodeNameList children;
    EXPECT_EQ(management_->getChildNodeList(&children, true), BX3_OK);
    ASSERT_GE(children.getElementCount(), 1u);
    EXPECT_STREQ(children.getElement(0), "LABEL");
}

TEST_F(DeviceLabelTest, AStoredLabelSurvivesARestartAndIsAnnounced)
{
    start();
    EXPECT_EQ(set("Rack 4, top"), BX3_OK);
    restart();
    DeviceLabel& label = start();
    EXPECT_EQ(label.getDeviceLabel(), "Rack 4, top");
    EXPECT_EQ(listener_.labels, std::vector<std::string>{"Rack 4, top"});
}

TEST_F(DeviceLabelTest, LabelsAreCutToSixtyFourCharacters)
{
    DeviceLabel& label = start();
    const std::string exact(64, 'x');
    EXPECT_EQ(set(exact), BX3_OK);
    EXPECT_EQ(label.getDeviceLabel(), exact);

    // 70 characters, of which the six z must go; a cut at any other length would show in the
    // comparison.
    const std::string longer = std::string(64, 'y') + "zzzzzz";
    EXPECT_EQ(set(longer), BX3_OK);
    EXPECT_EQ(label.getDeviceLabel(), std::string(64, 'y'));
    EXPECT_EQ(database_.stored("/MANAGEMENT/LABEL", "DeviceLabel"), std::string(64, 'y'));
    // Listeners get the label in effect.
    EXPECT_EQ(listener_.labels.back(), std::string(64, 'y'));
}

TEST_F(DeviceLabelTest, SettingTheSameLabelAgainOnlyFiresTheEvent)
{
    start();
    ScopedRecordingGenerator generator;
    EXPECT_EQ(management_->getChildNode("LABEL")->openNode(), BX3_OK);
    EXPECT_EQ(set("Studio B"), BX3_OK);
    EXPECT_EQ(set("Studio B"), BX3_OK);
    using N = RecordingNotificationGenerator::Notification;
    // A subscriber of the node hears of the change to "Studio B" once. The event fires three
    // times: at init() and at each of the two sets.
    EXPECT_EQ(generator.recorder.notifications(),
              (std::vector<N>{{NOTIFICATION_CHG, "/MANAGEMENT/LABEL", "DeviceLabel", "Studio B"}}));
    EXPECT_EQ(listener_.labels, (std::vector<std::string>{"ZARN-QD24K", "Studio B", "Studio B"}));
    EXPECT_EQ(management_->getChildNode("LABEL")->closeNode(), BX3_OK);
}

TEST_F(DeviceLabelTest, TheLabelOutlivesItsParentOnceDetached)
{
    DeviceLabel& label = start();
    // Detaching takes LABEL out of the tree, so the label no longer depends on a parent that is
    // about to be destroyed.
    label.detach();
    EXPECT_EQ(management_->getChildNode("LABEL"), nullptr);
    root_->removeChildNode(management_);
    management_.reset();  // MANAGEMENT goes before the label does
    EXPECT_EQ(label.getDeviceLabel(), "ZARN-QD24K");
    label.detach();  // a second time does nothing
}

}  // namespace
