#include "app/SystemDebugNode.h"

#include "app/FreshSystemRoot.h"
#include "app/SettingsDatabase.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/NodeStructure.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Stands in for the board manager.
class RecordingSwitches : public SystemDebugNode::BoardSwitchesInterface
{
public:
    void setAutoUpdateBoards(bool enabled) override
    {
        // Value and name share one string, so "auto 1" followed by "norevive 0" can be compared as
        // a plain list.
        calls.push_back(std::string("auto ") + (enabled ? "1" : "0"));
    }
    void setDoNotReviveBoards(bool disabled) override
    {
        calls.push_back(std::string("norevive ") + (disabled ? "1" : "0"));
    }
    std::vector<std::string> calls;
};

class SystemDebugNodeTest : public ::testing::Test
{
protected:
    SystemDebugNodeTest()
        : root_(std::make_shared<Bx3Node>("")), sys_(std::make_shared<Bx3Node>("SYS"))
    {
        root_->addChildNode(sys_);
        SystemDebugNode::resetInstance();
    }
    // Runs before the members are destroyed, so the singleton lets go while the switches it points
    // to and the database still exist.
    ~SystemDebugNodeTest() override { SystemDebugNode::resetInstance(); }

    SystemDebugNode* start()
    {
        SystemDebugNode* node = SystemDebugNode::getInstance();
        // The node joins the tree before init() because its settings are stored by path, and the
        // switches are set before init() because the loaded values are passed on to them.
        sys_->addChildNode(node->getSharedPointer());
        node->setBoardSwitches(&switches_);
        node->init(std::make_shared<PropertyBool>("BootRs"),
                   std::make_shared<PropertyBool>("BootEth"),
                   std::make_shared<PropertyBool>("PowerEnable"));
        return node;
    }
    Bx3ErrorCodes_t set(const char* name, const char* value)
    {
        char text[16];
        snprintf(text, sizeof(text), "%s", value);
        return SystemDebugNode::getInstance()->setPropertyValue(name, text, sizeof(text));
    }

    // A database of this test's own.
    FreshSystemRoot systemRoot_;
    // Declared after the system root because its constructor already resolves the file path there.
    SettingsDatabase database_;
    std::shared_ptr<Bx3Node> root_;
    std::shared_ptr<Bx3Node> sys_;
    RecordingSwitches switches_;
};

TEST_F(SystemDebugNodeTest, AFreshDatabaseStoresTheDefaultsAndTellsTheBoardManager)
{
    SystemDebugNode* node = start();
    EXPECT_EQ(database_.stored("/SYS/DEBUG", "AutoUpdateBoards"), "true");
    EXPECT_EQ(database_.stored("/SYS/DEBUG", "DoNotReviveBoards"), "false");
    EXPECT_EQ(switches_.calls, (std::vector<std::string>{"auto 1", "norevive 0"}));

    for (const char* name :
         {"BootRs", "BootEth", "PowerEnable", "AutoUpdateBoards", "DoNotReviveBoards"}) {
        EXPECT_NE(node->getProperty(name), nullptr) << name;
    }
}

TEST_F(SystemDebugNodeTest, StoredSwitchesComeBackAndEverySetReachesTheBoardManager)
{
    start();
    EXPECT_EQ(set("AutoUpdateBoards", "false"), BX3_OK);
    EXPECT_EQ(set("DoNotReviveBoards", "true"), BX3_OK);
    EXPECT_EQ(set("DoNotReviveBoards", "true"), BX3_OK);  // unchanged, still passed on
    // The first two entries come from start(), the other three from the sets, one for each.
    EXPECT_EQ(switches_.calls, (std::vector<std::string>{"auto 1", "norevive 0", "auto 0",
                                                         "norevive 1", "norevive 1"}));

    SystemDebugNode::resetInstance();
    database_.close();
    database_.open();
    // Forgets the earlier calls, so that only what the new instance passes on from the database is
    // compared.
    switches_.calls.clear();
    start();
    EXPECT_EQ(switches_.calls, (std::vector<std::string>{"auto 0", "norevive 1"}));
}

TEST_F(SystemDebugNodeTest, HiddenFromTheListingButReachableByPath)
{
    start();
    ChildNodeNameList visible;
    EXPECT_EQ(sys_->getChildNodeList(&visible, false), BX3_OK);
    EXPECT_EQ(visible.getElementCount(), 0u);
    ChildNodeNameList all;
    EXPECT_EQ(sys_->getChildNodeList(&all, true), BX3_OK);
    // This ASSERT can leave the test early, but the tree has not yet been made the global root, so
    // nothing needs to be undone.
    ASSERT_EQ(all.getElementCount(), 1u);
    EXPECT_STREQ(all.getElement(0), "DEBUG");
    NodeStructure::getInstance()->setRootNode(root_);
    char value[16] = "";
    EXPECT_EQ(NodeStructure::getInstance()->getPropertyValue(
                  NodePath("/SYS/DEBUG"), "AutoUpdateBoards", value, sizeof(value)),
              BX3_OK);
    EXPECT_STREQ(value, "true");
    // NodeStructure is shared by the whole process; without this it would go on holding this
    // test's tree.
    NodeStructure::getInstance()->resetRootNode();
}

}  // namespace
