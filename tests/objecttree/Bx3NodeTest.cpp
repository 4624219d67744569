/*
 * Exercises the node tree through a fixture that hangs node T under a root and records the
 * notifications and subscription removals that follow. The cases go from attaching children and
 * properties, through open counting, sets, method calls and path walks, to change forwarding and a
 * run with two threads. Helper nodes and properties count or log the calls they get from the tree.
 * Members that live on the stack are attached by plain pointer, which gives the tree no ownership,
 * so the tests detach them before they go out of scope.
 */
#include "RecordingNotificationGenerator.h"
#include "TreeTexts.h"

#include "objecttree/ArgumentList.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/MethodNameList.h"
#include "objecttree/ObjectMethod.h"
#include "objecttree/PropertyBool.h"
#include "objecttree/PropertyDescriptorList.h"
#include "objecttree/PropertyInteger.h"
#include "objecttree/PropertyText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using tree_test::namesOf;

using Notification = RecordingNotificationGenerator::Notification;

// Counts what the tree does to a property.
class SpyProperty : public PropertyText
{
public:
    explicit SpyProperty(const char* name) : PropertyText(name, "", 32) {}
    // Counts first and then lets the real conversion run, so a set that is refused before the
    // conversion leaves reads at 0.
    Bx3ErrorCodes_t readValueFromString(const char* text, unsigned int length) override
    {
        ++reads;
        return PropertyText::readValueFromString(text, length);
    }
    void handleParentOpened() override { ++opened; }
    void handleParentClosed() override { ++closed; }
    int reads = 0;
    int opened = 0;
    int closed = 0;
};

// A node with methods bound to itself, as node classes build them.
class CalculatorNode : public Bx3Node
{
public:
    // The method objects are members bound to this node with their argument counts 2, 1 and 0.
    // They are constructed before the body registers them, and the order of the addMethod calls is
    // the order in which the method list reports them.
    CalculatorNode()
        : Bx3Node("CALC"),
          add_("add", this, &CalculatorNode::addCallback, 2),
          echo_("echo", this, &CalculatorNode::echoCallback, 1),
          ping_("ping", this, &CalculatorNode::pingCallback, 0)
    {
        addMethod(&add_);
        addMethod(&echo_);
        addMethod(&ping_);
    }
    // Members are destroyed after this body but before the base class destructor runs. Without the
    // removals the base would still hold pointers to dead method objects at that point.
    ~CalculatorNode() override
    {
        removeMethod(&add_);
        removeMethod(&echo_);
        removeMethod(&ping_);
    }

    // Reads elements 0 and 1 without looking at the count, so it relies on callMethod having
    // refused any text that does not give two arguments. For "2,3" it writes "5", cut to size by
    // snprintf.
    Bx3ErrorCodes_t addCallback(ArgumentList* arguments, char* result, unsigned int size)
    {
        ++calls;
        int sum = atoi(arguments->getElement(0)) + atoi(arguments->getElement(1));
        snprintf(result, size, "%d", sum);
        return BX3_OK;
    }
    Bx3ErrorCodes_t echoCallback(ArgumentList* arguments, char* result, unsigned int size)
    {
        ++calls;
        snprintf(result, size, "%s", arguments->getElement(0));
        return BX3_OK;
    }
    Bx3ErrorCodes_t pingCallback(ArgumentList*, char* result, unsigned int size)
    {
        // Counted although the method reports an error, which lets the call test tell an error
        // from the callback apart from a refusal made before it.
        ++calls;
        snprintf(result, size, "pong");
        return BX3_ILLEGAL_OPERATION;  // passed through unchanged
    }

    int calls = 0;

private:
    ObjectMethod<CalculatorNode> add_;
    ObjectMethod<CalculatorNode> echo_;
    ObjectMethod<CalculatorNode> ping_;
};

// Stands in for a symlink node: repeats the changes it is told about.
class MirrorNode : public Bx3Node
{
public:
    MirrorNode(const char* name, std::vector<std::string>* log) : Bx3Node(name), log_(log) {}
    void requestUpdate(Property* property) override
    {
        // One entry per forwarded change, for example "M1:N" when property N changes on a node
        // that has M1 as a symlink.
        log_->push_back(std::string(getName()) + ":" + property->getName());
    }

private:
    // Not owned: the vector belongs to the test and must outlive the mirror.
    std::vector<std::string>* log_;
};

class HookNode : public Bx3Node
{
public:
    HookNode() : Bx3Node("HOOK") {}
    void handlePropertyChange(Property* property) override
    {
        changes.push_back(property->getName());
    }
    std::vector<std::string> changes;
};

class Bx3NodeTest : public ::testing::Test
{
protected:
    Bx3NodeTest() : root_(std::make_shared<Bx3Node>("")), t_(std::make_shared<Bx3Node>("T"))
    {
        root_->addChildNode(t_);
    }
    // The switch is static and so shared by all nodes. Resetting it here keeps a test that turns
    // it on from disabling sets and calls in the tests that follow, even if it ended early.
    ~Bx3NodeTest() override { Bx3Node::isSetCallAccessDisabledGlobal = false; }

    std::vector<Notification> notifications() { return generator_.recorder.notifications(); }

    // Declared before the nodes, so it is built first and destroyed last, and the recorder is
    // still there while the nodes are torn down.
    ScopedRecordingGenerator generator_;
    std::shared_ptr<Bx3Node> root_;
    std::shared_ptr<Bx3Node> t_;
};

}  // namespace

TEST_F(Bx3NodeTest, PathRunsFromTheRoot)
{
    auto a = std::make_shared<Bx3Node>("A");
    t_->addChildNode(a);
    EXPECT_STREQ("/T/A", a->getPath().getFullPath().data());
    EXPECT_STREQ("/T", t_->getPath().getFullPath().data());
    EXPECT_EQ(t_.get(), a->getParent());

    Bx3Node detached("D/E");  // a name holding "/" gives several elements
    EXPECT_EQ(2u, detached.getPath().getElementCount());
}

TEST_F(Bx3NodeTest, NameIsFixedOnceAttached)
{
    auto a = std::make_shared<Bx3Node>("A");
    a->setName("B");
    EXPECT_STREQ("B", a->getName());
    t_->addChildNode(a);
    // Has no effect once the node has a parent. The parent goes on finding the child under "B", so
    // the name and the parent's lookup cannot drift apart.
    a->setName("C");
    EXPECT_STREQ("B", a->getName());
    EXPECT_EQ(a, t_->getChildNode("B"));
}

TEST_F(Bx3NodeTest, ChildListingKeepsOrderAndHidesHiddenChildren)
{
    auto b = std::make_shared<Bx3Node>("B");
    auto a = std::make_shared<Bx3Node>("A");
    auto h = std::make_shared<Bx3Node>("H");
    // The flag is set before the node is attached. The second argument of getChildNodeList then
    // decides whether such children are listed, and H keeps its place between B and A when they
    // are.
    h->setHidden(true);
    t_->addChildNode(b);
    t_->addChildNode(h);
    t_->addChildNode(a);

    ChildNodeNameList visible;
    ChildNodeNameList all;
    EXPECT_EQ(BX3_OK, t_->getChildNodeList(&visible, false));
    EXPECT_EQ(BX3_OK, t_->getChildNodeList(&all, true));
    EXPECT_EQ((std::vector<std::string>{"B", "A"}), namesOf(visible));
    EXPECT_EQ((std::vector<std::string>{"B", "H", "A"}), namesOf(all));
}

TEST_F(Bx3NodeTest, ChildrenOfAnOpenNodeAreAnnounced)
{
    auto a = std::make_shared<Bx3Node>("A");
    auto h = std::make_shared<Bx3Node>("H");
    h->setHidden(true);

    t_->addChildNode(a);  // closed: nothing
    EXPECT_TRUE(notifications().empty());
    t_->removeChildNode(a);
    EXPECT_TRUE(notifications().empty());
    EXPECT_EQ((std::vector<std::string>{"/T/A"}), generator_.recorder.removedNodes());

    EXPECT_EQ(t_->openNode(), BX3_OK);
    t_->addChildNode(a);
    // The hidden child gives neither a NEW nor a DEL on the open node, yet its removal still drops
    // subscriptions, which is why "/T/H" shows up in the list of removed nodes.
    t_->addChildNode(h);
    t_->removeChildNode(h);
    t_->removeChildNode(a);
    EXPECT_EQ((std::vector<Notification>{{NOTIFICATION_NEW, "/T/A", "", ""},
                                         {NOTIFICATION_DEL, "/T/A", "", ""}}),
              notifications());
    // Subscriptions are dropped while the child still has its whole path.
    EXPECT_EQ((std::vector<std::string>{"/T/A", "/T/H", "/T/A"}),
              generator_.recorder.removedNodes());
    EXPECT_EQ(nullptr, a->getParent());
    EXPECT_EQ(nullptr, t_->getChildNode("A"));
}

TEST_F(Bx3NodeTest, RemovingByNameOrPlainPointer)
{
    auto a = std::make_shared<Bx3Node>("A");
    Bx3Node member("M");
    t_->addChildNode(a);
    t_->addChild(&member);
    // An unknown name is ignored and leaves the other children attached.
    t_->removeChildNode("nope");
    t_->removeChildNode("A");
    t_->removeChild(&member);
    ChildNodeNameList list;
    EXPECT_EQ(t_->getChildNodeList(&list, true), BX3_OK);
    EXPECT_EQ(0u, list.getElementCount());
    // Just the local pointer is left, so the removal by name gave up the tree's shared ownership.
    EXPECT_EQ(1, a.use_count());
}

TEST_F(Bx3NodeTest, PropertiesOfAnOpenNodeAreAnnounced)
{
    auto closedOne = std::make_shared<PropertyText>("Quiet", "q", 8);
    auto openOne = std::make_shared<PropertyText>("Loud", "l", 8);
    // Added while the node is closed, so it is not announced, and opening the node afterwards does
    // not make up for it.
    t_->addProperty(closedOne);
    EXPECT_TRUE(notifications().empty());

    EXPECT_EQ(t_->openNode(), BX3_OK);
    t_->addProperty(openOne);
    t_->removeProperty(openOne);
    // The DEL still carries the node's path: it was queued before the
    // property lost its parent.
    EXPECT_EQ((std::vector<Notification>{{NOTIFICATION_NEW, "/T", "Loud", "l"},
                                         {NOTIFICATION_DEL, "/T", "Loud", "l"}}),
              notifications());
    EXPECT_EQ(nullptr, openOne->getParentNode());
    EXPECT_EQ(t_.get(), closedOne->getParentNode());
}

TEST_F(Bx3NodeTest, MethodsAreNeverAnnounced)
{
    auto calc = std::make_shared<CalculatorNode>();
    t_->addChildNode(calc);
    EXPECT_EQ(calc->openNode(), BX3_OK);
    MethodNameList methods;
    EXPECT_EQ(calc->getMethodList(&methods), BX3_OK);
    EXPECT_EQ((std::vector<std::string>{"add", "echo", "ping"}), namesOf(methods));
    EXPECT_EQ(calc.get(), calc->getMethod("add")->getParentNode());
    EXPECT_TRUE(notifications().empty());
}

TEST_F(Bx3NodeTest, OpenAndCloseAreCountedAndToldToPropertiesAtTheEdges)
{
    SpyProperty spy("Spy");
    t_->addProperty(&spy);
    EXPECT_EQ(BX3_OK, t_->openNode());
    EXPECT_EQ(BX3_OK, t_->openNode());
    // The count goes from 2 to 1. That is not an edge, so the property is not told: opened stays
    // at 1 from the first open and closed stays at 0 until the count reaches 0.
    EXPECT_EQ(BX3_OK, t_->closeNode());
    EXPECT_EQ(1u, t_->getOpenCount());
    EXPECT_EQ(1, spy.opened);
    EXPECT_EQ(0, spy.closed);
    EXPECT_EQ(BX3_OK, t_->closeNode());
    EXPECT_EQ(BX3_OK, t_->closeNode());  // closed already
    // The count is unsigned, so a further close has to stop at 0 instead of wrapping round. It
    // also succeeds and does not tell the property a second time.
    EXPECT_EQ(0u, t_->getOpenCount());
    EXPECT_EQ(1, spy.closed);
    t_->removeProperty(&spy);
}

TEST_F(Bx3NodeTest, SetStoresAndEchoesTheStoredText)
{
    PropertyInteger number("N", 1);
    t_->addProperty(&number);
    // The buffer is both input and output. Leading blanks are skipped and the conversion ends at
    // the first character that is no digit, so 42 is stored and the buffer is rewritten with the
    // stored form "42".
    char value[64] = "  42xyz";
    EXPECT_EQ(BX3_OK, t_->setPropertyValue("N", value, sizeof(value)));
    EXPECT_STREQ("42", value);
    EXPECT_EQ(42, number.getValue());

    char refused[64] = "x";
    EXPECT_EQ(BX3_INVALID_VALUE, t_->setPropertyValue("N", refused, sizeof(refused)));
    EXPECT_STREQ("x", refused);  // no echo on a refusal
    EXPECT_EQ(42, number.getValue());

    char unknown[8] = "1";
    EXPECT_EQ(BX3_NOT_EXISTS, t_->setPropertyValue("M", unknown, sizeof(unknown)));
    t_->removeProperty(&number);
}

TEST_F(Bx3NodeTest, SetOfAReadOnlyPropertyNeverConvertsTheText)
{
    SpyProperty spy("Spy");
    // The flag is tested before the text is converted, so the spy counts no read and the caller's
    // buffer keeps "new".
    spy.setReadOnly(true);
    t_->addProperty(&spy);
    char value[16] = "new";
    EXPECT_EQ(BX3_ACCESS_DENIED, t_->setPropertyValue("Spy", value, sizeof(value)));
    EXPECT_EQ(0, spy.reads);
    EXPECT_STREQ("new", value);
    t_->removeProperty(&spy);
}

TEST_F(Bx3NodeTest, TheEchoIsBoundedByTheCallersBuffer)
{
    std::string longText(3000, 'z');
    PropertyText text("Long", "", 4000);
    t_->addProperty(&text);
    std::vector<char> value(longText.begin(), longText.end());
    // The padding terminates the text, and the size passed on is the room in the buffer, not the
    // length of the text. The 3000 characters fit both the property's limit of 4000 and the 4096
    // bytes here, so the echo comes back whole.
    value.resize(4096, '\0');
    EXPECT_EQ(BX3_OK,
              t_->setPropertyValue("Long", value.data(), static_cast<unsigned int>(value.size())));
    EXPECT_EQ(longText, std::string(value.data()));

    // An echo longer than its request ("1" reads "true") stays within the
    // caller's buffer.
    PropertyBool flag("Flag");
    t_->addProperty(&flag);
    // The guard lies directly behind the three bytes of value, so an echo written past its end
    // would change "GUARD".
    struct
    {
        char value[3];
        char guard[6];
    } buffer = {"1", "GUARD"};
    EXPECT_EQ(BX3_OK, t_->setPropertyValue("Flag", buffer.value, sizeof(buffer.value)));
    // Three bytes hold two characters and the terminator, so "true" is cut to "tr". Only the echo
    // is cut: the property itself has taken the value.
    EXPECT_STREQ("tr", buffer.value);
    EXPECT_STREQ("GUARD", buffer.guard);
    EXPECT_TRUE(flag.getValue());
    t_->removeProperty(&flag);
    t_->removeProperty(&text);
}

TEST_F(Bx3NodeTest, CallChecksTheArgumentCountBeforeCalling)
{
    auto calc = std::make_shared<CalculatorNode>();
    struct Case
    {
        const char* method;
        const char* arguments;
        Bx3ErrorCodes_t result;
        const char* output;
    };
    // The declared count steers the split. "echo" takes one argument, so "x(y),z" reaches it with
    // its comma, while "add" takes two and refuses "1,2,3" as a wrong count and "1," as a syntax
    // error.
    const Case cases[] = {
        {"add", "2,3", BX3_OK, "5"},
        {"add", "2", BX3_ILLEGAL_PARAMETER_COUNT, ""},
        {"add", "1,2,3", BX3_ILLEGAL_PARAMETER_COUNT, ""},
        {"add", "1,", BX3_SYNTAX_ERROR, ""},
        {"echo", "x(y),z", BX3_OK, "x(y),z"},
        {"ping", "extra", BX3_ILLEGAL_PARAMETER_COUNT, ""},
        {"ping", "", BX3_ILLEGAL_OPERATION, "pong"},
        {"nope", "", BX3_NOT_EXISTS, ""},
    };
    for (const Case& c : cases) {
        char result[32] = "";
        int before = calc->calls;
        EXPECT_EQ(c.result, calc->callMethod(c.method, c.arguments, result, sizeof(result)))
            << c.method << c.arguments;
        EXPECT_STREQ(c.output, result) << c.method << c.arguments;
        // BX3_ILLEGAL_OPERATION is what pingCallback itself returns, so here it proves that the
        // callback ran. The other errors in the table come from the lookup or the split, and the
        // counter must not move for them.
        bool expectCall = c.result == BX3_OK || c.result == BX3_ILLEGAL_OPERATION;
        EXPECT_EQ(expectCall ? before + 1 : before, calc->calls) << c.method << c.arguments;
    }
}

TEST_F(Bx3NodeTest, GlobalSwitchDisablesSetAndCall)
{
    auto calc = std::make_shared<CalculatorNode>();
    PropertyInteger number("N", 1);
    calc->addProperty(&number);
    // From here on both the set and the call are answered with BX3_NODE_DISABLED before they have
    // an effect: the number stays 1 and no callback runs. The fixture's destructor turns the
    // switch off again.
    Bx3Node::isSetCallAccessDisabledGlobal = true;
    char value[8] = "2";
    char result[8] = "";
    EXPECT_EQ(BX3_NODE_DISABLED, calc->setPropertyValue("N", value, sizeof(value)));
    EXPECT_EQ(BX3_NODE_DISABLED, calc->callMethod("add", "1,2", result, sizeof(result)));
    EXPECT_EQ(0, calc->calls);
    EXPECT_EQ(1, number.getValue());
    calc->removeProperty(&number);
}

TEST_F(Bx3NodeTest, ManualsOfNodePropertyAndMethod)
{
    auto calc = std::make_shared<CalculatorNode>();
    PropertyInteger number("N", 1);
    number.setManual("a number");
    calc->addProperty(&number);
    std::string manual = "node help";
    calc->setManual(manual.c_str());
    manual[0] = 'X';  // the node keeps a copy

    struct Case
    {
        // An unsigned int, cast at the call, so that the table can also hold the bare number 3,
        // which is answered with BX3_INTERNAL_ERROR.
        unsigned int type;
        const char* name;
        Bx3ErrorCodes_t result;
        const char* text;
    };
    const Case cases[] = {
        {MANUAL_NODE, nullptr, BX3_OK, "node help"},
        {MANUAL_PROPERTY, "N", BX3_OK, "a number"},
        {MANUAL_PROPERTY, "nope", BX3_NOT_EXISTS, "unchanged"},
        {MANUAL_METHOD, "add", BX3_OK, ""},
        {MANUAL_METHOD, "nope", BX3_NOT_EXISTS, "unchanged"},
        {3, "N", BX3_INTERNAL_ERROR, "unchanged"},
    };
    for (const Case& c : cases) {
        // The marker shows that a failed lookup leaves the caller's string alone, whereas a method
        // without a manual succeeds and overwrites it.
        String text("unchanged");
        EXPECT_EQ(c.result, calc->getManual(static_cast<ManualType>(c.type), c.name, text))
            << c.type;
        EXPECT_STREQ(c.text, text.data()) << c.type;
    }
    // A node that was never given a manual returns an empty string, not null, so callers can use
    // the result directly.
    EXPECT_STREQ("", Bx3Node("X").getManual());
    calc->removeProperty(&number);
}

TEST_F(Bx3NodeTest, WalkFindsNodesAndLeavesTheCursorAtZero)
{
    auto a = std::make_shared<Bx3Node>("A");
    auto b = std::make_shared<Bx3Node>("B");
    t_->addChildNode(a);
    a->addChildNode(b);

    struct Case
    {
        const char* path;
        Bx3Node* expected;
    };
    const Case cases[] = {
        {"/T/A/B", b.get()},
        {"/T/A", a.get()},
        {"/T", t_.get()},
        {"", root_.get()},
        {"/T/X", nullptr},
        {"/T/A/B/C", nullptr},
        {"/t", nullptr},            // names are
                                    // case-sensitive
        {"whatever/T/A", a.get()},  // the first element is never compared
    };
    for (const Case& c : cases) {
        NodePath path(c.path);
        EXPECT_EQ(c.expected, root_->getNodePointer(path).get()) << c.path;
        // The walk keeps its position inside the path object. It has to be back at 0 after a miss
        // as well as a hit, since the next line walks the same path again.
        EXPECT_EQ(0u, path.getCurrentDepth()) << c.path;
        EXPECT_EQ(c.expected, root_->getNode(&path)) << c.path;
    }
}

TEST_F(Bx3NodeTest, ListingsReportNamesValuesAndFlags)
{
    auto calc = std::make_shared<CalculatorNode>();
    auto child = std::make_shared<Bx3Node>("C");
    calc->addChildNode(child);
    PropertyInteger number("N", 7);
    PropertyText text("Text", "hi", 8);
    text.setReadOnly(true);
    calc->addProperty(&number);
    calc->addProperty(&text);

    ChildNodeNameList children;
    PropertyDescriptorList properties;
    MethodNameList methodNames;
    EXPECT_EQ(BX3_OK, calc->getAll(&children, &properties, &methodNames, false));
    EXPECT_EQ((std::vector<std::string>{"C"}), namesOf(children));
    // Stops the test on a wrong count, because the lines below index into the list and use the
    // descriptors without checking them.
    ASSERT_EQ(2u, properties.getPropertyCount());
    // Descriptors come in the order the properties were added: N at index 0 and Text at index 1.
    // Values are reported as text, so the integer 7 reads "7".
    EXPECT_STREQ("N", properties.getPropertyDescriptorByIndex(0)->name);
    EXPECT_EQ("7", properties.getPropertyDescriptorByIndex(0)->value);
    EXPECT_TRUE(properties.getPropertyDescriptorByIndex(1)->readOnly);
    EXPECT_EQ(3u, methodNames.getElementCount());

    PropertyDescriptorList onlyProperties;
    MethodNameList onlyMethods;
    EXPECT_EQ(BX3_OK, calc->getAllPropertiesAndMethods(&onlyProperties, &onlyMethods));
    EXPECT_EQ(2u, onlyProperties.getPropertyCount());
    EXPECT_EQ(3u, onlyMethods.getElementCount());
    calc->removeProperty(&number);
    calc->removeProperty(&text);
}

TEST_F(Bx3NodeTest, ChangesGoToSubscribersThenMirrorsThenTheHook)
{
    std::vector<std::string> log;
    auto hook = std::make_shared<HookNode>();
    root_->addChildNode(hook);
    MirrorNode first("M1", &log);
    MirrorNode second("M2", &log);
    // Mirrors hear of a change in the order they were added, so one change of N logs "M1:N" and
    // then "M2:N".
    hook->addSymlink(&first);
    hook->addSymlink(&second);
    PropertyInteger number("N", 0);
    hook->addProperty(&number);

    EXPECT_EQ(BX3_OK, number.setValue(1));  // closed: no CHG, but mirrors and hook hear of it
    EXPECT_TRUE(notifications().empty());
    EXPECT_EQ((std::vector<std::string>{"M1:N", "M2:N"}), log);
    EXPECT_EQ((std::vector<std::string>{"N"}), hook->changes);

    EXPECT_EQ(hook->openNode(), BX3_OK);
    hook->removeSymlink(&first);
    // With the node open, the change is also queued as a CHG that carries the new value. M1 has
    // been removed, so the log grows by a single "M2:N".
    EXPECT_EQ(BX3_OK, number.setValue(2));
    EXPECT_EQ((std::vector<Notification>{{NOTIFICATION_CHG, "/HOOK", "N", "2"}}), notifications());
    EXPECT_EQ((std::vector<std::string>{"M1:N", "M2:N", "M2:N"}), log);
    // The mirror is on the stack and goes before the hook node, which the root shares, so the hook
    // must not keep a pointer to it.
    hook->removeSymlink(&second);
    hook->removeProperty(&number);
}

TEST_F(Bx3NodeTest, NothingIsQueuedWithoutAGenerator)
{
    Bx3Node::setNotificationGenerator(nullptr);
    auto a = std::make_shared<Bx3Node>("A");
    PropertyInteger number("N", 0);
    // Opened on purpose: on an open node the additions, the change and the removals below would
    // otherwise be announced.
    EXPECT_EQ(t_->openNode(), BX3_OK);
    t_->addChildNode(a);
    t_->addProperty(&number);
    EXPECT_EQ(BX3_OK, number.setValue(5));
    t_->removeProperty(&number);
    t_->removeChildNode(a);
    Bx3Node::setNotificationGenerator(&generator_.recorder);
    EXPECT_TRUE(notifications().empty());
}

TEST_F(Bx3NodeTest, PlainPointerAdditionsAreOnlyReferenced)
{
    auto member = std::make_unique<PropertyInteger>("N", 3);
    {
        Bx3Node node("X");
        node.addProperty(member.get());
        // The shared pointer refers to the same object but does not own it. It ends with this
        // block, and the property is still usable afterwards because the unique_ptr remains its
        // sole owner.
        std::shared_ptr<Property> shared = member->getSharedPointer();
        EXPECT_EQ(member.get(), shared.get());
        EXPECT_EQ(member.get(), node.getProperty("N"));
        node.removeProperty(member.get());
    }
    EXPECT_EQ(3, member->getValue());  // still alive and usable
}

TEST_F(Bx3NodeTest, WhatOutlivesANodeForgetsIt)
{
    auto child = std::make_shared<Bx3Node>("C");
    auto property = std::make_shared<PropertyInteger>("N", 0);
    {
        // The block's pointer is the node's only owner, so the node dies at the closing brace
        // while child and property live on. Its destruction has to clear their parent pointers, or
        // the calls below would follow them into freed memory.
        auto node = std::make_shared<Bx3Node>("GONE");
        node->addChildNode(child);
        node->addProperty(property);
    }
    EXPECT_EQ(nullptr, child->getParent());
    EXPECT_EQ(nullptr, property->getParentNode());
    EXPECT_EQ(property->setValue(1), BX3_OK);  // must not reach the destroyed node
    // Without a parent the path is the node's own name, with no leading slash.
    EXPECT_STREQ("C", child->getPath().getFullPath().data());
}

TEST_F(Bx3NodeTest, ChildrenChangeWhileAnotherThreadWalks)
{
    // Without a generator the loop works on the tree alone and the recorder takes no part in it.
    Bx3Node::setNotificationGenerator(nullptr);
    std::atomic<bool> done(false);
    std::thread walker([&] {
        // Each walk moves the cursor inside the path, so the thread uses a path of its own.
        NodePath path("/T/W");
        while (!done.load()) {
            // Finding the node and missing it are both right, depending on the moment. The shared
            // pointer keeps a found node alive while its name is read, even if the main thread has
            // just removed it.
            std::shared_ptr<Bx3Node> found = root_->getNodePointer(path);
            if (found) {
                EXPECT_STREQ("W", found->getName());
            }
            ChildNodeNameList list;
            EXPECT_EQ(t_->getChildNodeList(&list, true), BX3_OK);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        // A fresh node each round, so after the removal its last reference may be dropped by
        // either thread.
        auto w = std::make_shared<Bx3Node>("W");
        t_->addChildNode(w);
        t_->removeChildNode(w);
    }
    // Must come before the join, since the walker loops until it sees the flag.
    done = true;
    walker.join();
    // Only after the join, so the generator is not switched while the walker is still running.
    Bx3Node::setNotificationGenerator(&generator_.recorder);
}
