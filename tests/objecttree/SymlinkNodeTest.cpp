/*
 * Exercises a node that mirrors another node, together with the sub-mirrors that are made on
 * demand for paths below it. The fixture hangs the real branch and its mirror under one root and
 * hands that root to the tree singleton. Requests mostly go in by path through the tree, while
 * changes are made directly on the linked properties. Open counts on the linked nodes show whether
 * an open is passed on and taken back, and the recorded notifications show under which paths a
 * change is announced.
 */
#include "RecordingNotificationGenerator.h"
#include "TreeTexts.h"

#include "objecttree/ArgumentList.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/MethodNameList.h"
#include "objecttree/NodeStructure.h"
#include "objecttree/ObjectMethod.h"
#include "objecttree/PropertyDescriptorList.h"
#include "objecttree/PropertyInteger.h"
#include "objecttree/PropertyText.h"
#include "objecttree/SymlinkNode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using tree_test::namesOf;

using Notification = RecordingNotificationGenerator::Notification;

// Gives one text per descriptor, such as "w z=7" for a writable property or "r x=1" for a
// read-only one. Comparing the vectors therefore checks the order of the list too.
std::vector<std::string> describe(const PropertyDescriptorList& list)
{
    std::vector<std::string> out;
    for (unsigned int i = 0; i < list.getPropertyCount(); ++i) {
        const PropertyDescriptor* d = list.getPropertyDescriptorByIndex(i);
        out.push_back(std::string(d->readOnly ? "r " : "w ") + d->name + "=" + d->value);
    }
    return out;
}

// A node with one method, so that a call through the mirror has something to reach. The method
// object is a member, and members are destroyed before the base class; the destructor therefore
// takes it off the node first, or the base would be left with a pointer to a dead object.
class EchoNode : public Bx3Node
{
public:
    explicit EchoNode(const char* name) : Bx3Node(name), echo_("echo", this, &EchoNode::echo, 1)
    {
        addMethod(&echo_);
    }
    ~EchoNode() override { removeMethod(&echo_); }

    Bx3ErrorCodes_t echo(ArgumentList* arguments, char* result, unsigned int size)
    {
        // A long argument is cut to fit the result buffer, terminator included.
        std::snprintf(result, size, "%s", arguments->getElement(0));
        return BX3_OK;
    }

private:
    ObjectMethod<EchoNode> echo_;
};

// "" with T (x, y; method echo; child A with z, A with child B) and the
// mirror M of T.
class SymlinkNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root_ = std::make_shared<Bx3Node>("");
        t_ = std::make_shared<EchoNode>("T");
        a_ = std::make_shared<Bx3Node>("A");
        b_ = std::make_shared<Bx3Node>("B");
        x_ = std::make_shared<PropertyInteger>("x", 1);
        y_ = std::make_shared<PropertyText>("y", "why", 32);
        z_ = std::make_shared<PropertyInteger>("z", 7);
        t_->addProperty(x_);
        t_->addProperty(y_);
        t_->setManual("manual of T");
        a_->addProperty(z_);
        a_->addChildNode(b_);
        t_->addChildNode(a_);
        root_->addChildNode(t_);
        // M gets no children or properties of its own here; what it shows comes from T.
        mirror_ = std::make_shared<SymlinkNode>("M", t_);
        root_->addChildNode(mirror_);
        // The paths used by walk and by the tree requests are resolved from this root.
        tree()->setRootNode(root_);
    }
    // The singleton outlives the fixture, so without this reset it would still refer to the
    // finished test's root.
    void TearDown() override { tree()->resetRootNode(); }

    static NodeStructure* tree() { return NodeStructure::getInstance(); }
    // The returned pointer is an owner: a sub-mirror that nobody has opened lives just as long as
    // a caller keeps it.
    std::shared_ptr<Bx3Node> walk(const char* path) { return tree()->getNode(NodePath(path)); }
    std::vector<Notification> notifications() { return generator_.recorder.notifications(); }

    // Declared ahead of the nodes, the recorder is built before them and destroyed after them.
    ScopedRecordingGenerator generator_;
    std::shared_ptr<Bx3Node> root_, t_, a_, b_;
    std::shared_ptr<PropertyInteger> x_, z_;
    std::shared_ptr<PropertyText> y_;
    std::shared_ptr<SymlinkNode> mirror_;
};

TEST_F(SymlinkNodeTest, WalksBelowTheMirrorThroughSubMirrors)
{
    // M itself hangs in the tree, so the walk returns that very object; wrappers are made for the
    // levels below it.
    EXPECT_EQ(walk("/M"), mirror_);

    struct Case
    {
        const char* path;
        Bx3Node* linked;
    } cases[] = {{"/M/A", a_.get()}, {"/M/A/B", b_.get()}};
    for (const Case& c : cases) {
        auto sub = std::dynamic_pointer_cast<SymlinkNode>(walk(c.path));
        ASSERT_NE(sub, nullptr) << c.path;
        EXPECT_EQ(sub->getLinkedNode().get(), c.linked);
        // The sub-mirror reports the path it was reached by, not /T/A or /T/A/B, where the linked
        // node really hangs.
        EXPECT_STREQ(sub->getPath().getFullPath().data(), c.path);
        // The parent is M for /M/A/B as well, not the sub-mirror of A that lies between them on
        // the path.
        EXPECT_EQ(sub->getParent(), mirror_.get());
    }
    PropertyDescriptorList list;
    ASSERT_EQ(tree()->getProperty(NodePath("/M/A"), "z", &list), BX3_OK);
    EXPECT_EQ(describe(list), (std::vector<std::string>{"w z=7"}));

    // A name the linked node does not have gives null, directly below M and one level further
    // down.
    EXPECT_EQ(walk("/M/Nope"), nullptr);
    EXPECT_EQ(walk("/M/A/Nope"), nullptr);
}

TEST_F(SymlinkNodeTest, OneSubMirrorPerPathWhileItIsHeld)
{
    std::shared_ptr<Bx3Node> first = walk("/M/A");
    EXPECT_EQ(walk("/M/A"), first);
    EXPECT_NE(walk("/M/A/B"), first);
    // Once first is reset nobody owns the sub-mirror, so M itself must not hold a strong reference
    // to it.
    std::weak_ptr<Bx3Node> gone = first;
    first.reset();
    EXPECT_TRUE(gone.expired());
    // The path still works after its sub-mirror has died: a new one is made in its place.
    std::shared_ptr<Bx3Node> second = walk("/M/A");
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->getPath().getFullPath().data(), "/M/A");
}

TEST_F(SymlinkNodeTest, ForwardsRequestsToTheLinkedNode)
{
    ChildNodeNameList children;
    ASSERT_EQ(tree()->getChildNodes(NodePath("/M"), &children, false), BX3_OK);
    EXPECT_EQ(namesOf(children), (std::vector<std::string>{"A"}));

    // SET takes a writable buffer, and the test expects the value text to be in it afterwards.
    std::vector<char> value(2048, '\0');
    value[0] = '9';
    ASSERT_EQ(tree()->setPropertyValue(NodePath("/M"), "x", value.data(), 2048), BX3_OK);
    EXPECT_EQ(x_->getValue(), 9);
    EXPECT_STREQ(value.data(), "9");

    char result[64] = "";
    ASSERT_EQ(tree()->callMethod(NodePath("/M"), "echo", "hi", result, sizeof(result)), BX3_OK);
    EXPECT_STREQ(result, "hi");

    String manual;
    ASSERT_EQ(tree()->getManual(MANUAL_NODE, NodePath("/M"), "", manual), BX3_OK);
    EXPECT_STREQ(manual.data(), "manual of T");

    // The buffer is zeroed again so that nothing of the earlier value can follow the new digit.
    value.assign(2048, '\0');
    value[0] = '3';
    // Nobody holds a sub-mirror for /M/A here; the one made for this request lasts long enough to
    // reach z.
    ASSERT_EQ(tree()->setPropertyValue(NodePath("/M/A"), "z", value.data(), 2048), BX3_OK);
    EXPECT_EQ(z_->getValue(), 3);
    EXPECT_EQ(tree()->setPropertyValue(NodePath("/M"), "nope", value.data(), 2048), BX3_NOT_EXISTS);
}

TEST_F(SymlinkNodeTest, LocalPropertiesComeAfterAndBehindTheLinkedOnes)
{
    mirror_->addProperty(std::make_shared<PropertyText>("x", "local x", 32));
    mirror_->addProperty(std::make_shared<PropertyText>("own", "mine", 32));

    PropertyDescriptorList list;
    ASSERT_EQ(mirror_->getPropertyList(&list), BX3_OK);
    // The linked properties come first in their own order. The local x is hidden by the linked x
    // and not listed a second time, which leaves "own" as the last entry.
    EXPECT_EQ(describe(list), (std::vector<std::string>{"w x=1", "w y=why", "w own=mine"}));

    char value[2048] = "changed";
    ASSERT_EQ(tree()->setPropertyValue(NodePath("/M"), "own", value, sizeof(value)), BX3_OK);
    PropertyDescriptorList after;
    ASSERT_EQ(tree()->getProperty(NodePath("/M"), "own", &after), BX3_OK);
    EXPECT_EQ(describe(after), (std::vector<std::string>{"w own=changed"}));
    // The linked property of the same name wins.
    std::strcpy(value, "5");
    ASSERT_EQ(tree()->setPropertyValue(NodePath("/M"), "x", value, sizeof(value)), BX3_OK);
    EXPECT_EQ(x_->getValue(), 5);
}

TEST_F(SymlinkNodeTest, ReadOnlyMirrorRefusesWritesButLeavesTheLinkedNodeWritable)
{
    mirror_->setReadOnly(true);
    auto own = std::make_shared<PropertyText>("own", "mine", 32);
    mirror_->addProperty(own);

    ChildNodeNameList children;
    PropertyDescriptorList properties;
    MethodNameList methods;
    ASSERT_EQ(tree()->getAll(NodePath("/M"), &children, &properties, &methods, false), BX3_OK);
    // The flag covers what comes from T, so x and y turn to "r" while the mirror's own property
    // stays "w".
    EXPECT_EQ(describe(properties), (std::vector<std::string>{"r x=1", "r y=why", "w own=mine"}));
    // A read-only mirror lists no methods, in line with the refused call further down.
    EXPECT_EQ(methods.getElementCount(), 0u);

    PropertyDescriptorList single;
    ASSERT_EQ(tree()->getProperty(NodePath("/M"), "x", &single), BX3_OK);
    EXPECT_EQ(describe(single), (std::vector<std::string>{"r x=1"}));

    char value[2048] = "4";
    EXPECT_EQ(tree()->setPropertyValue(NodePath("/M"), "x", value, sizeof(value)),
              BX3_ACCESS_DENIED);
    char result[64];
    EXPECT_EQ(tree()->callMethod(NodePath("/M"), "echo", "a", result, sizeof(result)),
              BX3_ACCESS_DENIED);
    // A local property can still be set, because the refusal concerns the linked ones.
    std::strcpy(value, "local");
    EXPECT_EQ(tree()->setPropertyValue(NodePath("/M"), "own", value, sizeof(value)), BX3_OK);

    // Reading through the read-only view must not change the property itself.
    EXPECT_FALSE(x_->isReadOnly());
    std::strcpy(value, "4");
    EXPECT_EQ(tree()->setPropertyValue(NodePath("/T"), "x", value, sizeof(value)), BX3_OK);
    EXPECT_EQ(x_->getValue(), 4);

    // A sub-mirror starts writable.
    std::strcpy(value, "8");
    EXPECT_EQ(tree()->setPropertyValue(NodePath("/M/A"), "z", value, sizeof(value)), BX3_OK);
}

TEST_F(SymlinkNodeTest, ChangesReachClientsThatOpenedTheMirroredPath)
{
    ASSERT_EQ(tree()->openNode(NodePath("/M")), BX3_OK);
    // Opening M is passed on and counts as an open of T.
    EXPECT_EQ(t_->getOpenCount(), 1u);
    EXPECT_EQ(x_->setValue(2), BX3_OK);
    // One change is announced twice, first under the real path and then under the mirrored one. No
    // client opened /T itself; the open passed on from M is enough for it.
    EXPECT_EQ(notifications(), (std::vector<Notification>{{NOTIFICATION_CHG, "/T", "x", "2"},
                                                          {NOTIFICATION_CHG, "/M", "x", "2"}}));
    ASSERT_EQ(tree()->closeNode(NodePath("/M")), BX3_OK);
    EXPECT_EQ(t_->getOpenCount(), 0u);
    // Without this the two earlier notifications would still be there, and the check for silence
    // could not pass.
    generator_.recorder.clear();
    EXPECT_EQ(x_->setValue(3), BX3_OK);
    EXPECT_TRUE(notifications().empty());
}

TEST_F(SymlinkNodeTest, AnOpenSubMirrorIsHeldUntilItIsClosed)
{
    // Two OPENs need two CLOSEs; the request's own reference ends at once.
    ASSERT_EQ(tree()->openNode(NodePath("/M/A")), BX3_OK);
    ASSERT_EQ(tree()->openNode(NodePath("/M/A")), BX3_OK);
    // A weak pointer keeps the test from becoming an owner; the pointer returned by walk is gone
    // at the end of this statement.
    std::weak_ptr<Bx3Node> held = walk("/M/A");
    ASSERT_FALSE(held.expired());
    EXPECT_EQ(a_->getOpenCount(), 2u);

    EXPECT_EQ(z_->setValue(8), BX3_OK);
    // Although it was opened twice, the node announces the change once per path.
    EXPECT_EQ(notifications(), (std::vector<Notification>{{NOTIFICATION_CHG, "/T/A", "z", "8"},
                                                          {NOTIFICATION_CHG, "/M/A", "z", "8"}}));

    // The first CLOSE takes the count from 2 to 1, and the remaining open keeps the sub-mirror
    // alive.
    ASSERT_EQ(tree()->closeNode(NodePath("/M/A")), BX3_OK);
    EXPECT_FALSE(held.expired());
    ASSERT_EQ(tree()->closeNode(NodePath("/M/A")), BX3_OK);
    // The opens were its last owners, so it is destroyed along with the second CLOSE.
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(a_->getOpenCount(), 0u);

    generator_.recorder.clear();
    EXPECT_EQ(z_->setValue(9), BX3_OK);
    EXPECT_TRUE(notifications().empty());
    // A CLOSE with nothing left to close still answers success.
    EXPECT_EQ(tree()->closeNode(NodePath("/M/A")), BX3_OK);
}

TEST_F(SymlinkNodeTest, StarOpensEveryChildThroughTheMirror)
{
    ASSERT_EQ(tree()->openNode(NodePath("/M/*")), BX3_OK);
    EXPECT_EQ(a_->getOpenCount(), 1u);
    EXPECT_EQ(z_->setValue(4), BX3_OK);
    // Two notifications, the same number as when /M/A is opened by name.
    EXPECT_EQ(notifications().size(), 2u);
    ASSERT_EQ(tree()->closeNode(NodePath("/M/*")), BX3_OK);
    EXPECT_EQ(a_->getOpenCount(), 0u);
}

TEST_F(SymlinkNodeTest, SubMirrorsOutliveTheirMirrorSafely)
{
    std::shared_ptr<Bx3Node> sub = walk("/M/A");
    ASSERT_EQ(sub->openNode(), BX3_OK);
    // The tree and the fixture both let go of M, so it is destroyed while the test still holds its
    // open sub-mirror.
    root_->removeChildNode(mirror_);
    mirror_.reset();
    // The parent has to become null here; a pointer kept to the destroyed M would dangle.
    EXPECT_EQ(sub->getParent(), nullptr);
    // With no parent left, the path shrinks to the node's own name, without a leading slash.
    EXPECT_STREQ(sub->getPath().getFullPath().data(), "A");
    EXPECT_EQ(z_->setValue(5), BX3_OK);
    // The sub-mirror holds its own link to A, so it can still give the open back after M has gone.
    EXPECT_EQ(sub->closeNode(), BX3_OK);
    sub.reset();
    EXPECT_EQ(a_->getOpenCount(), 0u);
}

TEST_F(SymlinkNodeTest, AssignsAnotherLinkedNodeKeepingItsOpens)
{
    ASSERT_EQ(mirror_->openNode(), BX3_OK);
    // The open moves along with the link: T goes from 1 to 0 and A from 0 to 1. Otherwise the
    // later close would be passed to A, which was never opened, and T would stay open.
    mirror_->assignLinkedNode(a_);
    EXPECT_EQ(t_->getOpenCount(), 0u);
    EXPECT_EQ(a_->getOpenCount(), 1u);
    generator_.recorder.clear();
    // T is neither linked nor open any more, so this change is announced nowhere; just the change
    // of z appears below.
    EXPECT_EQ(x_->setValue(11), BX3_OK);
    EXPECT_EQ(z_->setValue(12), BX3_OK);
    EXPECT_EQ(notifications(), (std::vector<Notification>{{NOTIFICATION_CHG, "/T/A", "z", "12"},
                                                          {NOTIFICATION_CHG, "/M", "z", "12"}}));
    ASSERT_EQ(mirror_->closeNode(), BX3_OK);
    EXPECT_EQ(a_->getOpenCount(), 0u);
}

// Sub-mirrors are made, opened, closed and dropped on the request thread
// while other threads change the linked properties.
TEST_F(SymlinkNodeTest, SubMirrorsSurviveConcurrentChanges)
{
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        for (int i = 0; !stop.load(); ++i) {
            EXPECT_EQ(z_->setValue(i), BX3_OK);
            EXPECT_EQ(x_->setValue(i), BX3_OK);
        }
    });
    // Even rounds use A and odd rounds B, 1000 each. Since each round closes what it opened,
    // sub-mirrors keep appearing and vanishing while the other thread sends changes through the
    // same nodes.
    for (int i = 0; i < 2000; ++i) {
        const char* path = i % 2 == 0 ? "/M/A" : "/M/A/B";
        ASSERT_EQ(tree()->openNode(NodePath(path)), BX3_OK);
        ASSERT_NE(walk(path), nullptr);
        ASSERT_EQ(tree()->closeNode(NodePath(path)), BX3_OK);
    }
    stop.store(true);
    // The thread uses stop and the fixture by reference, so it has to end before this function
    // returns. After the join the counts are final: each open has been matched by a close.
    changer.join();
    EXPECT_EQ(a_->getOpenCount(), 0u);
    EXPECT_EQ(b_->getOpenCount(), 0u);
}

TEST_F(SymlinkNodeTest, PlainPointerLinkSharesOwnership)
{
    {
        // Already shared: the mirror joins the owners instead of a second one.
        SymlinkNode shared("S", t_.get());
        EXPECT_EQ(shared.getLinkedNode(), t_);
    }
    // A second, separate owner made from the plain pointer would have deleted T when the mirror
    // left its block.
    EXPECT_EQ(walk("/T"), t_);

    std::weak_ptr<Bx3Node> alone;
    {
        // Nobody else owns this node, so the mirror becomes its owner and the node dies with it.
        SymlinkNode owning("O", new Bx3Node("N"));
        alone = owning.getLinkedNode();
        EXPECT_FALSE(alone.expired());
    }
    EXPECT_TRUE(alone.expired());
}

}  // namespace
