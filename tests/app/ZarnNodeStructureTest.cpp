#include "app/ZarnNodeStructure.h"

#include "app/DeviceLabel.h"
#include "app/FreshSystemRoot.h"
#include "app/SettingsDatabase.h"
#include "app/SystemNode.h"
#include "app/ZarnCecuLcdNode.h"
#include "app/ZarnSecurityNode.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/NodeStructure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> children(const std::shared_ptr<Bx3Node>& node)
{
    ChildNodeNameList list;
    node->getChildNodeList(&list, false);
    std::vector<std::string> names;
    for (unsigned int i = 0; i < list.getElementCount(); ++i) {
        names.push_back(list.getElement(i));
    }
    return names;
}

class ZarnNodeStructureTest : public ::testing::Test
{
protected:
    ZarnNodeStructureTest()
    {
        root.prepare("/etc/lighttpd/x");
        DeviceLabel::resetInstance();
    }
    ~ZarnNodeStructureTest() override
    {
        ZarnNodeStructure::destroyInstance();
        DeviceLabel::resetInstance();
    }
    void restart()
    {
        ZarnNodeStructure::destroyInstance();
        DeviceLabel::resetInstance();
        database.close();
        database.open();
        ZarnNodeStructure::init();
    }

    FreshSystemRoot root;
    SettingsDatabase database;
};

TEST_F(ZarnNodeStructureTest, BuildsTheTopAndHandsItToTheFacade)
{
    ASSERT_TRUE(ZarnNodeStructure::init());
    ZarnNodeStructure* skeleton = ZarnNodeStructure::getInstance();
    EXPECT_EQ(children(skeleton->getRootNode()),
              (std::vector<std::string>{"SYS", "MANAGEMENT", "HEALTH", "SECURITY"}));
    EXPECT_EQ(children(skeleton->getManagementNode()), std::vector<std::string>{"LABEL"});
    EXPECT_EQ(NodeStructure::getInstance()->getRootNodePointer(), skeleton->getRootNode());
    EXPECT_EQ(skeleton->getSystemNode()->getParent(), skeleton->getRootNode().get());
    EXPECT_STREQ(skeleton->getHealthNode()->getName(), "HEALTH");

    char value[80] = "";
    EXPECT_EQ(NodeStructure::getInstance()->getPropertyValue(NodePath("/MANAGEMENT/LABEL"),
                                                             "DeviceLabel", value, sizeof(value)),
              BX3_OK);
    EXPECT_STREQ(value, "ZARN-QD24K");
    // SECURITY was initialised: the web user file exists.
    EXPECT_TRUE(std::filesystem::exists(ZarnSecurityNode::userFilePath()));

    ZarnNodeStructure::destroyInstance();
    EXPECT_EQ(NodeStructure::getInstance()->getRootNodePointer(), nullptr);
    EXPECT_EQ(DeviceLabel::getInstance().getDeviceLabel(), "ZARN-QD24K");
}

TEST_F(ZarnNodeStructureTest, BuzzerOnStartupDefaultsToTrueAndKeepsItsStoredValue)
{
    ZarnNodeStructure::init();
    EXPECT_TRUE(ZarnNodeStructure::getInstance()->buzzerOnStartup());
    EXPECT_EQ(database.stored("/MANAGEMENT", "BuzzerOnStartup"), "true");

    char off[] = "false";
    EXPECT_EQ(ZarnNodeStructure::getInstance()->getManagementNode()->setPropertyValue(
                  "BuzzerOnStartup", off, sizeof(off)),
              BX3_OK);
    restart();
    EXPECT_FALSE(ZarnNodeStructure::getInstance()->buzzerOnStartup());
    EXPECT_EQ(database.stored("/MANAGEMENT", "BuzzerOnStartup"), "false");
}

TEST_F(ZarnNodeStructureTest, CecuNodeHoldsTheLcdWithItsSettingsLoadedAndTheBuzzer)
{
    std::ofstream(root.prepare(ZarnCecuLcdNode::kBacklightPath)) << "7";
    ZarnNodeStructure::init();
    ZarnNodeStructure* skeleton = ZarnNodeStructure::getInstance();

    EXPECT_TRUE(skeleton->initRemainingNodes());

    std::shared_ptr<Bx3Node> cecu = NodeStructure::getInstance()->getNode(NodePath("/SYS/CECU"));
    ASSERT_NE(cecu, nullptr);
    EXPECT_EQ(children(cecu), (std::vector<std::string>{"LCD", "BUZZER"}));
    EXPECT_EQ(database.stored("/SYS/CECU/LCD", "Brightness"), "10");
    std::ifstream backlight(bxr::SystemRoot::resolve(ZarnCecuLcdNode::kBacklightPath));
    std::string level;
    backlight >> level;
    EXPECT_EQ(level, "100");
    EXPECT_NE(NodeStructure::getInstance()->getNode(NodePath("/SYS/CECU/BUZZER")), nullptr);
}

using ZarnNodeStructureDeathTest = ZarnNodeStructureTest;

TEST_F(ZarnNodeStructureDeathTest, UseBeforeInitAndASecondInitStopTheProcess)
{
    EXPECT_DEATH(ZarnNodeStructure::getInstance(), "NodeStructure must be initialized first!");
    EXPECT_DEATH(
        {
            ZarnNodeStructure::init();
            ZarnNodeStructure::init();
        },
        "Double initialized NodeStructure!");
}

}  // namespace
