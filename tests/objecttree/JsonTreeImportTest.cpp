/*
 * Imports small JSON documents into a Bx3Node tree and checks the resulting nodes, properties and
 * notifications. Most tests parse a text, hand it to buildOrUpdateTree() and read single values
 * back through describe(), which walks a path of child nodes and renders the property as text.
 * Importing a second document into the same tree shows what an update changes, what it leaves
 * alone and what it announces. The last test calls createOrUpdateProperty() directly, on a
 * property that was not made by an import.
 */
#include "objecttree/JsonTreeImport.h"

#include <gtest/gtest.h>

#include <string>

#include "RecordingNotificationGenerator.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/Property.h"
#include "objecttree/PropertyBool.h"
#include "objecttree/PropertyInteger.h"
#include "objecttree/PropertyLimitedInteger.h"
#include "objecttree/PropertyText.h"

namespace {

using bxr::jsonutils::buildOrUpdateTree;
using Notification = RecordingNotificationGenerator::Notification;

rapidjson::Document parse(const char* text)
{
    rapidjson::Document document;
    document.Parse(text);
    EXPECT_TRUE(document.IsObject()) << text;
    return document;
}

// "path.name=value (ro)" of a property, or "missing".
std::string describe(Bx3Node& root, const char* path, const char* name)
{
    // Walks one path part per round: "info/vendor" gives "info" with "vendor" left over, then
    // "vendor" with nothing left. An empty path stays at the root. The raw pointer is used after
    // child has gone out of scope, so it relies on the tree holding its nodes.
    Bx3Node* node = &root;
    std::string rest = path;
    while (!rest.empty()) {
        const std::string::size_type slash = rest.find('/');
        const std::string part = rest.substr(0, slash);
        rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        std::shared_ptr<Bx3Node> child = node->getChildNode(part.c_str());
        if (!child) {
            return "missing node " + part;
        }
        node = child.get();
    }
    std::shared_ptr<Property> property = node->getPropertyPointer(name);
    if (!property) {
        return "missing";
    }
    std::string value;
    EXPECT_EQ(property->getValueText(value), BX3_OK);
    return value + (property->isReadOnly() ? " (ro)" : "");
}

TEST(JsonTreeImportTest, ScalarsBecomeReadOnlyPropertiesAndObjectsChildNodes)
{
    Bx3Node root("N");
    // The last three members have no matching property type: null, a fraction, and 4294967296,
    // which is 2^32 and does not fit an int. They are skipped without making the import fail.
    rapidjson::Document document = parse(
        R"({"name":"rx-1","on":true,"port":6107,"info":{"vendor":{"id":-3}},"skip":null,"ratio":0.5,)"
        R"("big":4294967296})");
    EXPECT_EQ(buildOrUpdateTree(&root, document), 0);

    EXPECT_EQ(describe(root, "", "name"), "rx-1 (ro)");
    EXPECT_EQ(describe(root, "", "on"), "true (ro)");
    EXPECT_EQ(describe(root, "", "port"), "6107 (ro)");
    EXPECT_EQ(describe(root, "info/vendor", "id"), "-3 (ro)");
    EXPECT_NE(dynamic_cast<PropertyText*>(root.getProperty("name")), nullptr);
    EXPECT_NE(dynamic_cast<PropertyBool*>(root.getProperty("on")), nullptr);
    EXPECT_NE(dynamic_cast<PropertyInteger*>(root.getProperty("port")), nullptr);
    for (const char* ignored : {"skip", "ratio", "big"}) {
        EXPECT_EQ(describe(root, "", ignored), "missing") << ignored;
        EXPECT_EQ(root.getChildNode(ignored), nullptr) << ignored;
    }
}

TEST(JsonTreeImportTest, ArraysAreNumberedFromOne)
{
    Bx3Node root("N");
    rapidjson::Document document =
        parse(R"({"x":[1,2],"y":[{"z":true},{"z":false}],"t":["a",[5]]})");
    buildOrUpdateTree(&root, document);

    // Scalars: properties of a child named after the key.
    EXPECT_EQ(describe(root, "x", "x1"), "1 (ro)");
    EXPECT_EQ(describe(root, "x", "x2"), "2 (ro)");
    // Objects: sibling nodes named after the key and the number.
    EXPECT_EQ(describe(root, "y1", "z"), "true (ro)");
    EXPECT_EQ(describe(root, "y2", "z"), "false (ro)");
    EXPECT_EQ(root.getChildNode("y"), nullptr);
    // A nested array is an element like any other.
    EXPECT_EQ(describe(root, "t", "t1"), "a (ro)");
    // The inner array is element 2 of "t", so it becomes the child "t2", and its own first element
    // appends another number to that name: "t21".
    EXPECT_EQ(describe(root, "t/t2", "t21"), "5 (ro)");
}

TEST(JsonTreeImportTest, TextIsCutToSixtyFourCharacters)
{
    Bx3Node root("N");
    const std::string longText(100, 'q');
    rapidjson::Document document = parse(("{\"label\":\"" + longText + "\"}").c_str());
    buildOrUpdateTree(&root, document);
    EXPECT_EQ(describe(root, "", "label"), std::string(64, 'q') + " (ro)");
}

TEST(JsonTreeImportTest, ImportingAgainUpdatesInPlaceNotifiesChangesOnlyAndRemovesNothing)
{
    ScopedRecordingGenerator generator;
    auto root = std::make_shared<Bx3Node>("N");
    // Longer than the 64 characters that are kept. The second import brings the same text, so it
    // must be compared after cutting; otherwise "label" would be announced as changed each time.
    const std::string longText(100, 'q');
    rapidjson::Document first = parse(
        ("{\"a\":1,\"b\":\"text\",\"c\":{\"d\":false},\"gone\":7,\"label\":\"" + longText + "\"}")
            .c_str());
    buildOrUpdateTree(root.get(), first);
    Property* a = root->getProperty("a");
    std::shared_ptr<Bx3Node> c = root->getChildNode("c");
    EXPECT_EQ(root->openNode(), BX3_OK);
    EXPECT_EQ(c->openNode(), BX3_OK);
    // Drops whatever the first import and the opening of the nodes recorded, so that only the
    // second import is compared below.
    generator.recorder.clear();

    rapidjson::Document second = parse(
        ("{\"a\":2,\"b\":\"text\",\"c\":{\"d\":true},\"new\":\"n\",\"label\":\"" + longText + "\"}")
            .c_str());
    buildOrUpdateTree(root.get(), second);

    // The same objects as before: pointers taken before an update stay valid because values are
    // changed in place.
    EXPECT_EQ(root->getProperty("a"), a);
    EXPECT_EQ(root->getChildNode("c"), c);
    EXPECT_EQ(describe(*root, "", "gone"), "7 (ro)");
    // "b" and "label" are missing because their values are equal, and "gone" because a member
    // absent from the new document is neither removed nor announced.
    const std::vector<Notification> expected = {
        {NOTIFICATION_CHG, "/N", "a", "2"},
        {NOTIFICATION_CHG, "/N/c", "d", "true"},
        // Added first, then given its value.
        {NOTIFICATION_NEW, "/N", "new", ""},
        {NOTIFICATION_CHG, "/N", "new", "n"},
    };
    const std::vector<Notification> seen = generator.recorder.notifications();
    ASSERT_EQ(seen.size(), expected.size()) << ::testing::PrintToString(seen);
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(seen[i].type, expected[i].type) << i;
        EXPECT_EQ(seen[i].name, expected[i].name) << i;
        // Values are compared only for changes; for a new property only type and name count.
        if (seen[i].type == NOTIFICATION_CHG) {
            EXPECT_EQ(seen[i].value, expected[i].value) << i;
        }
    }
    EXPECT_EQ(c->closeNode(), BX3_OK);
    EXPECT_EQ(root->closeNode(), BX3_OK);
}

TEST(JsonTreeImportTest, MemberThatChangedItsTypeLeavesTheOldPropertyAlone)
{
    Bx3Node root("N");
    rapidjson::Document first = parse(R"({"v":5})");
    buildOrUpdateTree(&root, first);
    rapidjson::Document second = parse(R"({"v":"five"})");
    buildOrUpdateTree(&root, second);
    // The name is taken by an integer property, which cannot hold "five". The old value stays, and
    // no text property replaces it.
    EXPECT_EQ(describe(root, "", "v"), "5 (ro)");
    EXPECT_NE(dynamic_cast<PropertyInteger*>(root.getProperty("v")), nullptr);
}

TEST(JsonTreeImportTest, AValueTheExistingPropertyRefusesIsNoImport)
{
    Bx3Node root("N");
    // A writable property limited to 0 to 10, added by hand. The import finds it by name and has
    // to respect its range: 42 is refused and 5 stays, while 7 is accepted.
    auto level = std::make_shared<PropertyLimitedInteger>("level", 0, 10);
    ASSERT_EQ(level->setValue(5), BX3_OK);
    root.addProperty(level);

    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((bxr::jsonutils::createOrUpdateProperty<PropertyInteger, int>(&root, "level", 42)),
              nullptr);
    EXPECT_EQ(describe(root, "", "level"), "5");
    EXPECT_EQ((bxr::jsonutils::createOrUpdateProperty<PropertyInteger, int>(&root, "level", 7)),
              level);
    // The existing property itself was returned and has no "(ro)" mark, so an update does not make
    // it read-only.
    EXPECT_EQ(describe(root, "", "level"), "7");
}

}  // namespace
