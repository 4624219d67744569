/*
 * Drives the node tree through the shared NodeStructure instance, which takes a path, finds the
 * node and passes the request on to it. SetUp() builds a small tree and installs its root; the
 * tests then compare what the instance answers with the nodes they hold themselves. They cover
 * lookup, the codes for missing nodes and names, copying into buffers of limited size, open counts
 * with and without a star, and listings with hidden nodes.
 */
#include "TreeTexts.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/MethodNameList.h"
#include "objecttree/NodeStructure.h"
#include "objecttree/PropertyDescriptorList.h"
#include "objecttree/PropertyInteger.h"
#include "objecttree/PropertyText.h"
#include "objecttree/SymlinkNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using tree_test::namesOf;

// "" with A (x; children K, L and a hidden H) and B (no children).
class NodeStructureTest : public ::testing::Test
{
protected:
    // Builds new nodes and replaces the root, so a test can call it again to start from fresh open
    // counts. H goes in between K and L, so a full listing shows that a hidden node keeps its
    // place.
    void SetUp() override
    {
        root_ = std::make_shared<Bx3Node>("");
        a_ = std::make_shared<Bx3Node>("A");
        b_ = std::make_shared<Bx3Node>("B");
        k_ = std::make_shared<Bx3Node>("K");
        l_ = std::make_shared<Bx3Node>("L");
        h_ = std::make_shared<Bx3Node>("H");
        h_->setHidden(true);
        a_->addChildNode(k_);
        a_->addChildNode(h_);
        a_->addChildNode(l_);
        root_->addChildNode(a_);
        root_->addChildNode(b_);
        x_ = std::make_shared<PropertyText>("x", "one", 4000);
        a_->addProperty(x_);
        a_->setManual("node A");
        tree()->setRootNode(root_);
    }
    // The instance outlives the test, so the root is taken out again; otherwise the next user
    // would find this tree.
    void TearDown() override { tree()->resetRootNode(); }

    static NodeStructure* tree() { return NodeStructure::getInstance(); }

    std::shared_ptr<Bx3Node> root_, a_, b_, k_, l_, h_;
    std::shared_ptr<PropertyText> x_;
};

TEST_F(NodeStructureTest, FindsNodesByPath)
{
    // "/" splits into two empty elements and names the root, whereas a path of one element, such
    // as "" or "A", finds nothing. A trailing slash adds an empty element that is looked up as a
    // child name and fails.
    struct Case
    {
        const char* path;
        Bx3Node* expected;
    } cases[] = {
        {"/", root_.get()}, {"/A", a_.get()},
        {"/A/K", k_.get()}, {"/A/H", h_.get()},  // hidden nodes are reachable, only not listed
        {"A/B", b_.get()},                       // the first element stands for the root, unread
        {"", nullptr},      {"A", nullptr},
        {"*", nullptr},     {"/A/", nullptr},  // no child with the empty name
        {"/Nope", nullptr}, {"/A/K/Z", nullptr},
    };
    for (const Case& c : cases) {
        NodePath path(c.path);
        EXPECT_EQ(tree()->getNode(path).get(), c.expected) << c.path;
        // The search must not leave the caller's path with a moved cursor.
        EXPECT_EQ(path.getCurrentDepth(), 0u) << c.path;
    }
}

TEST_F(NodeStructureTest, AnswersNotExistsForAMissingNodeOrName)
{
    NodePath nope("/Nope");
    ChildNodeNameList children;
    PropertyDescriptorList properties;
    MethodNameList methods;
    String text;
    char buffer[64];
    EXPECT_EQ(tree()->getChildNodes(nope, &children, false), BX3_NOT_EXISTS);
    EXPECT_EQ(tree()->getAll(nope, &children, &properties, &methods, false), BX3_NOT_EXISTS);
    EXPECT_EQ(tree()->getManual(MANUAL_NODE, nope, "", text), BX3_NOT_EXISTS);
    EXPECT_EQ(tree()->setPropertyValue(nope, "x", buffer, sizeof(buffer)), BX3_NOT_EXISTS);
    EXPECT_EQ(tree()->callMethod(nope, "m", "", buffer, sizeof(buffer)), BX3_NOT_EXISTS);
    EXPECT_EQ(tree()->openNode(nope), BX3_NOT_EXISTS);
    EXPECT_EQ(tree()->closeNode(nope), BX3_NOT_EXISTS);
    EXPECT_EQ(tree()->getProperty(NodePath("/A"), "nope", &properties), BX3_NOT_EXISTS);
    EXPECT_EQ(tree()->checkPropertyExists(NodePath("/A"), "nope"), BX3_NOT_EXISTS);
    // The answer here is a count, so failure shows as -1 and not as an error code.
    EXPECT_EQ(tree()->getMethodArgumentCount(NodePath("/A"), "nope"), -1);
    // The failed lookups above must not have added anything to the caller's list.
    EXPECT_EQ(properties.getPropertyCount(), 0u);

    // Without a root even "/" is not found.
    tree()->resetRootNode();
    EXPECT_EQ(tree()->getNode(NodePath("/")), nullptr);
    EXPECT_EQ(tree()->getChildNodes(NodePath("/"), &children, false), BX3_NOT_EXISTS);
}

TEST_F(NodeStructureTest, SetEchoesTheStoredValueIntoTheCallersBuffer)
{
    // The buffer carries the new value in and the stored value out. It is filled with zeros
    // because copy() writes no terminator, and its 4096 bytes hold the 3000 characters with room
    // to spare.
    std::vector<char> buffer(4096, '\0');
    std::string value(3000, 'v');
    value.copy(buffer.data(), value.size());
    ASSERT_EQ(tree()->setPropertyValue(NodePath("/A"), "x", buffer.data(), 4096), BX3_OK);
    EXPECT_EQ(std::string(buffer.data()), value);

    PropertyDescriptorList list;
    ASSERT_EQ(tree()->getProperty(NodePath("/A"), "x", &list), BX3_OK);
    ASSERT_EQ(list.getPropertyCount(), 1u);
    // The listed value must be complete too, not cut to some smaller size on the way.
    EXPECT_EQ(list.getPropertyDescriptorByIndex(0)->value, value);
}

TEST_F(NodeStructureTest, CopyingReadersCutToTheBuffer)
{
    // Five bytes hold four characters and the terminator, so "node A" becomes "node" while "one"
    // fits whole. The property has no manual, and the last call must overwrite the leftover "one"
    // with an empty text.
    char small[5];
    EXPECT_EQ(tree()->getNodeManual(NodePath("/A"), small, sizeof(small)), BX3_OK);
    EXPECT_STREQ(small, "node");
    EXPECT_EQ(tree()->getPropertyValue(NodePath("/A"), "x", small, sizeof(small)), BX3_OK);
    EXPECT_STREQ(small, "one");
    EXPECT_EQ(tree()->getPropertyManual(NodePath("/A"), "x", small, sizeof(small)), BX3_OK);
    EXPECT_STREQ(small, "");
}

TEST_F(NodeStructureTest, OpenAndCloseWithAndWithoutStar)
{
    struct Case
    {
        const char* path;
        Bx3ErrorCodes_t result;
        // Open counts of root, A, B, K, L, H afterwards.
        std::vector<unsigned int> counts;
    } cases[] = {
        {"/A", BX3_OK, {0, 1, 0, 0, 0, 0}},   {"/A/*", BX3_OK, {0, 0, 0, 1, 1, 0}},
        {"/*", BX3_OK, {0, 1, 1, 0, 0, 0}},   {"*", BX3_OK, {0, 1, 1, 0, 0, 0}},
        {"/", BX3_OK, {1, 0, 0, 0, 0, 0}},    {"//*", BX3_SYNTAX_ERROR, {0, 0, 0, 0, 0, 0}},
        {"/B/*", BX3_OK, {0, 0, 0, 0, 0, 0}}, {"/Nope/*", BX3_NOT_EXISTS, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // A new tree for the case, so the expected counts start from 0.
        SetUp();
        NodePath path(c.path);
        EXPECT_EQ(tree()->openNode(path), c.result) << c.path;
        std::vector<unsigned int> counts;
        for (auto& node : {root_, a_, b_, k_, l_, h_}) {
            counts.push_back(node->getOpenCount());
        }
        EXPECT_EQ(counts, c.counts) << c.path;
        // Closing must give the same result as opening did and take back exactly the counts it
        // added, so that all are 0 again.
        EXPECT_EQ(tree()->closeNode(path), c.result) << c.path;
        for (auto& node : {root_, a_, b_, k_, l_, h_}) {
            EXPECT_EQ(node->getOpenCount(), 0u) << c.path << " " << node->getName();
        }
        EXPECT_EQ(path.getCurrentDepth(), 0u);
    }
    // A was not opened in this last tree. Closing it still succeeds, and the unsigned count stays
    // at 0 instead of wrapping round.
    EXPECT_EQ(tree()->closeNode(NodePath("/A")), BX3_OK);
    EXPECT_EQ(a_->getOpenCount(), 0u);
}

TEST_F(NodeStructureTest, TheChildrenOfALinkWithoutTargetDoNotExist)
{
    // The link D holds a null target. Its children can't be reached, so the star form fails, but D
    // itself is a node that opens and closes normally.
    root_->addChildNode(std::make_shared<SymlinkNode>("D", std::shared_ptr<Bx3Node>()));
    EXPECT_EQ(tree()->openNode(NodePath("/D/*")), BX3_NOT_EXISTS);
    EXPECT_EQ(tree()->closeNode(NodePath("/D/*")), BX3_NOT_EXISTS);
    EXPECT_EQ(tree()->openNode(NodePath("/D")), BX3_OK);
    EXPECT_EQ(tree()->closeNode(NodePath("/D")), BX3_OK);
}

TEST_F(NodeStructureTest, ListsThroughTheNodeFound)
{
    ChildNodeNameList visible;
    ChildNodeNameList all;
    ASSERT_EQ(tree()->getChildNodes(NodePath("/A"), &visible, false), BX3_OK);
    ASSERT_EQ(tree()->getChildNodes(NodePath("/A"), &all, true), BX3_OK);
    // The flag decides whether H is listed; the rest keeps the order in which the children were
    // added.
    EXPECT_EQ(namesOf(visible), (std::vector<std::string>{"K", "L"}));
    EXPECT_EQ(namesOf(all), (std::vector<std::string>{"K", "H", "L"}));

    ChildNodeNameList top;
    ASSERT_EQ(tree()->getChildNodes(NodePath("/"), &top, false), BX3_OK);
    EXPECT_EQ(namesOf(top), (std::vector<std::string>{"A", "B"}));
}

}  // namespace
