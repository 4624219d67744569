/*
 * Builds the singleton node tree in an empty system root with its own settings database, then
 * checks which nodes hang where, which settings are stored and in which order module nodes are
 * made. init() creates the top of the tree and hands it to the NodeStructure facade, through which
 * later lookups by path go. initRemainingNodes() and initPowerNode() add the branches below SYS,
 * asking a ZarnModuleNodeFactory for the module nodes if one was set before. The tree and
 * DeviceLabel outlive a test unless they are reset, so the fixture does that around every test.
 */
#include "app/ZarnNodeStructure.h"

#include "app/DeviceLabel.h"
#include "app/FreshSystemRoot.h"
#include "app/SettingsDatabase.h"
#include "app/SystemNode.h"
#include "app/ZarnCecuLcdNode.h"
#include "app/ZarnModuleNodeFactory.h"
#include "app/ZarnSecurityNode.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/NodeStructure.h"
#include "objecttree/PropertyText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Returns the names in the order in which the node lists them, so each comparison with a vector
// also fixes the order of the children.
std::vector<std::string> children(const std::shared_ptr<Bx3Node>& node)
{
    ChildNodeNameList list;
    EXPECT_EQ(node->getChildNodeList(&list, false), BX3_OK);
    std::vector<std::string> names;
    for (unsigned int i = 0; i < list.getElementCount(); ++i) {
        names.push_back(list.getElement(i));
    }
    return names;
}

class ZarnNodeStructureTest : public ::testing::Test
{
protected:
    // init() also initialises SECURITY, which writes its user file to /etc/lighttpd. prepare()
    // creates the folders leading to the given path, so the name x has no meaning of its own.
    ZarnNodeStructureTest()
    {
        root_.prepare("/etc/lighttpd/x");
        DeviceLabel::resetInstance();
    }
    // Runs before the members are destroyed, so the nodes are gone while the database and the root
    // they use still exist.
    ~ZarnNodeStructureTest() override
    {
        ZarnNodeStructure::destroyInstance();
        DeviceLabel::resetInstance();
    }
    // Imitates a restart of the program: what was held in memory is dropped, and what the database
    // has stored remains. The tree has to go before the database closes, and the database has to
    // be open again before init() loads the settings.
    void restart()
    {
        ZarnNodeStructure::destroyInstance();
        DeviceLabel::resetInstance();
        database_.close();
        database_.open();
        ZarnNodeStructure::init();
    }

    // Declared before the database so that the root exists when the database is constructed and is
    // removed after it.
    FreshSystemRoot root_;
    SettingsDatabase database_;
};

TEST_F(ZarnNodeStructureTest, BuildsTheTopAndHandsItToTheFacade)
{
    ASSERT_TRUE(ZarnNodeStructure::init());
    ZarnNodeStructure* skeleton = ZarnNodeStructure::getInstance();
    EXPECT_EQ(children(skeleton->getRootNode()),
              (std::vector<std::string>{"SYS", "MANAGEMENT", "HEALTH", "SECURITY"}));
    EXPECT_EQ(children(skeleton->getManagementNode()), std::vector<std::string>{"LABEL"});
    EXPECT_EQ(NodeStructure::getInstance()->getRootNodePointer(), skeleton->getRootNode());
    // A node knows its parent by plain pointer while the tree hands out shared ones, hence the
    // get().
    EXPECT_EQ(skeleton->getSystemNode()->getParent(), skeleton->getRootNode().get());
    EXPECT_STREQ(skeleton->getHealthNode()->getName(), "HEALTH");

    char value[80] = "";
    EXPECT_EQ(NodeStructure::getInstance()->getPropertyValue(NodePath("/MANAGEMENT/LABEL"),
                                                             "DeviceLabel", value, sizeof(value)),
              BX3_OK);
    EXPECT_STREQ(value, "ZARN-QD24K");
    // SECURITY was initialised: the web user file exists.
    EXPECT_TRUE(std::filesystem::exists(ZarnSecurityNode::userFilePath()));

    // Destroying the tree also takes the root away from the facade, which must not keep a node of
    // the old tree. The label lives outside the tree and stays readable.
    ZarnNodeStructure::destroyInstance();
    EXPECT_EQ(NodeStructure::getInstance()->getRootNodePointer(), nullptr);
    EXPECT_EQ(DeviceLabel::getInstance().getDeviceLabel(), "ZARN-QD24K");
}

TEST_F(ZarnNodeStructureTest, BuzzerOnStartupDefaultsToTrueAndKeepsItsStoredValue)
{
    ZarnNodeStructure::init();
    EXPECT_TRUE(ZarnNodeStructure::getInstance()->buzzerOnStartup());
    // init() writes the default to the database itself, so there is a stored value before anyone
    // has set one.
    EXPECT_EQ(database_.stored("/MANAGEMENT", "BuzzerOnStartup"), "true");

    // An array and not a literal, because setPropertyValue() is given a writable buffer. Its size
    // counts the terminating zero: 6 for "false".
    char off[] = "false";
    EXPECT_EQ(ZarnNodeStructure::getInstance()->getManagementNode()->setPropertyValue(
                  "BuzzerOnStartup", off, sizeof(off)),
              BX3_OK);
    restart();
    EXPECT_FALSE(ZarnNodeStructure::getInstance()->buzzerOnStartup());
    EXPECT_EQ(database_.stored("/MANAGEMENT", "BuzzerOnStartup"), "false");
}

TEST_F(ZarnNodeStructureTest, CecuNodeHoldsTheLcdWithItsSettingsLoadedAndTheBuzzer)
{
    // Any value other than the expected one would do: finding 100 here later proves that loading
    // the settings wrote to the backlight.
    std::ofstream(root_.prepare(ZarnCecuLcdNode::kBacklightPath)) << "7";
    ZarnNodeStructure::init();
    ZarnNodeStructure* skeleton = ZarnNodeStructure::getInstance();

    EXPECT_TRUE(skeleton->initRemainingNodes());

    std::shared_ptr<Bx3Node> cecu = NodeStructure::getInstance()->getNode(NodePath("/SYS/CECU"));
    ASSERT_NE(cecu, nullptr);
    EXPECT_EQ(children(cecu), (std::vector<std::string>{"LCD", "BUZZER"}));
    // The default Brightness of 10 is stored and, without anyone setting it, reaches the backlight
    // file as 100.
    EXPECT_EQ(database_.stored("/SYS/CECU/LCD", "Brightness"), "10");
    std::ifstream backlight(bxr::SystemRoot::resolve(ZarnCecuLcdNode::kBacklightPath));
    std::string level;
    backlight >> level;
    EXPECT_EQ(level, "100");
    EXPECT_NE(NodeStructure::getInstance()->getNode(NodePath("/SYS/CECU/BUZZER")), nullptr);
}

// Module nodes as plain nodes, with what the skeleton did to them in order.
class RecordingModuleNodes : public ZarnModuleNodeFactory
{
public:
    std::shared_ptr<Bx3Node> createHsmbHealthNode() override { return make("HEALTH", "hsmb"); }
    std::shared_ptr<Bx3Node> createHsmbFanControlNode() override
    {
        return make("FANCONTROL", "hsmb fans");
    }
    std::shared_ptr<Bx3Node> createCecuHealthNode() override { return make("HEALTH", "cecu"); }
    std::shared_ptr<Bx3Node> createPowerTrayFanControlNode() override
    {
        return make("FANCONTROL", "tray fans");
    }
    std::shared_ptr<Bx3Node> createPowerTrayHealthNode(bool trayOne) override
    {
        // Both trays get a node named HEALTH; the recorded text is what tells them apart.
        auto node = make("HEALTH", trayOne ? "tray 1" : "tray 2");
        // Each call replaces the member, so after both trays are made it refers to the property of
        // tray 2. The test below therefore looks at POWERDRAWER2.
        state = std::make_shared<PropertyText>("PowerDrawerState", "Not present", 64);
        node->addProperty(state);
        return node;
    }
    void initFanControlNode(const std::shared_ptr<Bx3Node>& node) override
    {
        // Only once it hangs in the tree is its path known.
        steps.push_back("init " + std::string(node->getPath().getFullPath().data()));
    }

    std::vector<std::string> steps;
    std::shared_ptr<PropertyText> state;

private:
    // Notes the request at the moment of creation, which lets steps show creations and init calls
    // in one sequence.
    std::shared_ptr<Bx3Node> make(const char* name, const char* what)
    {
        steps.push_back(what);
        return std::make_shared<Bx3Node>(name);
    }
};

TEST_F(ZarnNodeStructureTest, ModuleNodesComeFromTheFactoryInTheirOrder)
{
    // A health node passed to init() is hung in the tree as it is, in place of one the skeleton
    // would make.
    auto health = std::make_shared<Bx3Node>("HEALTH");
    ZarnNodeStructure::init(health);
    ZarnNodeStructure* skeleton = ZarnNodeStructure::getInstance();
    EXPECT_EQ(skeleton->getHealthNode(), health);
    RecordingModuleNodes factory;
    // Has to come before initRemainingNodes(), which already asks the factory for nodes.
    skeleton->setModuleNodeFactory(&factory);
    EXPECT_TRUE(skeleton->initRemainingNodes());
    EXPECT_EQ(skeleton->initPowerNode(), 0);
    // Each fan node is hung in the tree and initialised before the next node is requested, so a
    // factory may rely on the full path in initFanControlNode().
    EXPECT_EQ(factory.steps,
              (std::vector<std::string>{"hsmb", "hsmb fans", "init /SYS/HSMB/FANCONTROL", "cecu",
                                        "tray fans", "init /SYS/POWERCOMBINER/FANCONTROL", "tray 1",
                                        "tray 2"}));
    NodeStructure* tree = NodeStructure::getInstance();
    EXPECT_EQ(children(tree->getNode(NodePath("/SYS/HSMB"))),
              (std::vector<std::string>{"HEALTH", "FANCONTROL"}));
    // The factory's node comes first; LCD and BUZZER are the skeleton's own and are there without
    // a factory too.
    EXPECT_EQ(children(tree->getNode(NodePath("/SYS/CECU"))),
              (std::vector<std::string>{"HEALTH", "LCD", "BUZZER"}));
    EXPECT_EQ(children(tree->getNode(NodePath("/SYS/POWERCOMBINER"))),
              (std::vector<std::string>{"FANCONTROL", "POWERDRAWER1", "POWERDRAWER2"}));

    // Status follows the tray's PowerDrawerState.
    char value[80] = "";
    EXPECT_EQ(factory.state->setValue("Operational"), BX3_OK);
    EXPECT_EQ(tree->getPropertyValue(NodePath("/SYS/POWERCOMBINER/POWERDRAWER2"), "Status", value,
                                     sizeof(value)),
              BX3_OK);
    EXPECT_STREQ(value, "Operational");
    // The skeleton holds a plain pointer, and the factory, a local, is destroyed before the
    // fixture destroys the tree. Without this line the pointer would dangle in between.
    skeleton->setModuleNodeFactory(nullptr);
}

using ZarnNodeStructureDeathTest = ZarnNodeStructureTest;

// GoogleTest runs suites whose names end in DeathTest ahead of the others. Each EXPECT_DEATH
// statement runs in a child process, so the init() calls below leave no tree behind in this one.
TEST_F(ZarnNodeStructureDeathTest, UseBeforeInitAndASecondInitStopTheProcess)
{
    // Misuse ends the process instead of returning null, so callers need not check the pointer but
    // must keep the order.
    EXPECT_DEATH(ZarnNodeStructure::getInstance(), "NodeStructure must be initialized first!");
    EXPECT_DEATH(
        {
            ZarnNodeStructure::init();
            ZarnNodeStructure::init();
        },
        "Double initialized NodeStructure!");
}

}  // namespace
