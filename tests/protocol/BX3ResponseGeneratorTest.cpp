/*
 * Compares the text of replies and notifications with exact lines, using a small test tree.
 * Changes come either from requests or straight from calls on the tree's properties and nodes, and
 * the notifier collects the resulting lines. A path has to be opened before its changes show up,
 * which is why most tests with notifications start with an OPEN.
 */
#include "Bx3TestTree.h"

#include "protocol/BX3ResponseGenerator.h"
#include "protocol/NotificationRequest.h"
#include "protocol/ProtocolNotification.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

class BX3ResponseGeneratorTest : public ::testing::Test
{
protected:
    std::string run(const std::string& request)
    {
        return runBx3Request(&client_, request + "\r\n");
    }

    // Members are destroyed in reverse order, so the notifier outlives the tree and the client.
    Bx3LineNotifier notifier_;
    Bx3TestTree tree_;
    Bx3TestClient client_;
};

// The return value is the length before filtering. Of the 12 bytes here four are dropped (01, 7F,
// C3 and A4), which leaves 8 and a new terminator, while text.size() still says 12.
TEST(BX3ResponseGenerator, FiltersEverythingButPrintableAsciiAndLineControls)
{
    std::string text = "a\x01\tb\x7f\n\xc3\xa4\rc~ ";
    unsigned int before = BX3ResponseGenerator::filterForbiddenCharactersInPlace(&text[0]);
    EXPECT_EQ(before, text.size());
    EXPECT_STREQ(text.c_str(), "a\tb\n\rc~ ");
}

// The same code gets the prefix of what was addressed: pE for a property, mE for a method.
TEST_F(BX3ResponseGeneratorTest, ErrorCodesHaveThreeDigits)
{
    Bx3Node::isSetCallAccessDisabledGlobal = true;
    EXPECT_EQ(run("SET /T/A.x=1"), "pE /T/A.x %E012: Node disabled or standby mode active\r\n");
    EXPECT_EQ(run("CALL /T:echo(1)"), "mE /T:echo %E012: Node disabled or standby mode active\r\n");
    // The flag is static and would make later tests fail if it stayed set. EXPECT does not end the
    // test, so this line is reached even after a mismatch.
    Bx3Node::isSetCallAccessDisabledGlobal = false;
}

// A reply filters the value of a text property, and a SET's echo is such a
// reply: it acknowledges the value as a GET reads it back, while the
// property keeps every byte it was given. A notification carries the value
// unfiltered, escaped.
TEST_F(BX3ResponseGeneratorTest, ReplyFiltersWhereThePropertyAsksNotificationsNever)
{
    ASSERT_EQ(run("OPEN /T"), "o- /T\r\n");
    // The literal is split because b is a hex digit: written together, \x01b would be read as a
    // single escape.
    EXPECT_EQ(tree_.text->setValue("a\x01"
                                   "b\nc"),
              BX3_OK);
    EXPECT_EQ(notifier_.lines, Lines{"CHG /T.Text=a\x01"
                                     "b\\nc\r\n"});
    EXPECT_EQ(run("GET /T.Text"), "pw /T.Text=ab\\nc\r\n");
    struct Case
    {
        const char* given;
        const char* readBack;
    };
    // A byte above 7F is dropped on its own, so both bytes of a UTF-8 letter vanish, and the
    // escaped parenthesis after such a byte stays whole.
    const Case cases[] = {
        {"x\x02y", "xy"},
        {"ab\xC3\\(cd", "ab\\(cd"},
        {"Caf\xC3\xA9", "Caf"},
        {"\xFF", ""},
    };
    for (const Case& c : cases) {
        const std::string reply = std::string("pw /T.Text=") + c.readBack + "\r\n";
        EXPECT_EQ(run(std::string("SET /T.Text=") + c.given), reply) << c.given;
        EXPECT_EQ(run("GET /T.Text"), reply) << c.given;
    }
    // The last case got an empty value in its reply, yet the property still holds the byte FF.
    char stored[8] = {};
    ASSERT_EQ(tree_.text->getValue(stored, sizeof(stored)), BX3_OK);
    EXPECT_STREQ(stored, "\xFF");
    // A property that does not filter is echoed as it is.
    EXPECT_EQ(run("SET /T.Num=7"), "pw /T.Num=7\r\n");
}

// A new property is announced with its access type and value, a removed one with its type alone,
// and nodes with just their path. The property is made read-only before it is added, so that its
// line says pr.
TEST_F(BX3ResponseGeneratorTest, NotificationLines)
{
    run("OPEN /T");
    EXPECT_EQ(tree_.num->setValue(3), BX3_OK);
    auto added = std::make_shared<PropertyInteger>("P", 9);
    added->setReadOnly(true);
    tree_.root->getChildNode("T")->addProperty(added);
    tree_.root->getChildNode("T")->removeProperty(added);
    auto child = std::make_shared<Bx3Node>("N");
    tree_.root->getChildNode("T")->addChildNode(child);
    tree_.root->getChildNode("T")->removeChildNode(child);
    EXPECT_EQ(notifier_.lines, (Lines{"CHG /T.Num=3\r\n", "NEW pr /T.P=9\r\n", "DEL pr /T.P\r\n",
                                      "NEW /T/N\r\n", "DEL /T/N\r\n"}));
}

// The root is "/" in notifications as in replies and OPEN requests.
TEST_F(BX3ResponseGeneratorTest, RootPropertiesAreNotifiedUnderTheRootPath)
{
    run("OPEN /");
    EXPECT_EQ(run("SET /.Label=x"), "pw /.Label=x\r\n");
    EXPECT_EQ(notifier_.lines, Lines{"CHG /.Label=x\r\n"});

    // A request built directly from a root property has to report the root as its node path, since
    // the notification line takes its path from there.
    NotificationRequest request(NOTIFICATION_CHG, tree_.label.get());
    EXPECT_TRUE(request.getNodePath().isRootNode());
    auto child = std::make_shared<Bx3Node>("N");
    tree_.root->addChildNode(child);
    // The child's path has a single slash: the root's "/" must not be joined to another one.
    EXPECT_EQ(notifier_.lines.back(), "NEW /N\r\n");
}

TEST_F(BX3ResponseGeneratorTest, ChangesBelowAMirrorAreNotifiedUnderTheMirroredPath)
{
    run("OPEN /M/A");
    run("SET /T/A.x=3");
    // The sub-mirror's OPEN opened the linked node too; subscribers of each
    // path get their own line.
    EXPECT_EQ(notifier_.lines, (Lines{"CHG /T/A.x=3\r\n", "CHG /M/A.x=3\r\n"}));
    // One CLOSE of the mirrored path ends both lines, so the next change is silent.
    run("CLOSE /M/A");
    notifier_.lines.clear();
    run("SET /T/A.x=4");
    EXPECT_TRUE(notifier_.lines.empty());
}

// Escaping doubles the 8000 characters to 16000, and the 3000 blob bytes become 6000 upper-case
// hex digits; neither may be cut.
TEST_F(BX3ResponseGeneratorTest, LongValuesAreNotifiedWhole)
{
    run("OPEN /T");
    std::string value(8000, '(');
    EXPECT_EQ(tree_.text->setValue(value.c_str()), BX3_OK);
    std::string escaped;
    for (int i = 0; i < 8000; ++i) {
        escaped += "\\(";
    }
    EXPECT_EQ(notifier_.lines, Lines{"CHG /T.Text=" + escaped + "\r\n"});

    std::vector<unsigned char> data(3000, 0xAB);
    EXPECT_EQ(tree_.blob->setValue(data.data(), static_cast<unsigned int>(data.size())), BX3_OK);
    std::string hex;
    for (int i = 0; i < 3000; ++i) {
        hex += "AB";
    }
    EXPECT_EQ(notifier_.lines.back(), "CHG /T.Blob=" + hex + "\r\n");
}

// Two requests yield no text: one of kind NONE, and a CHG that names a node instead of a property.
// The response set beforehand must survive both.
TEST(BX3ResponseGenerator, NotificationOfNoKindLeavesTheTextAsItIs)
{
    Bx3TestTree tree;
    ProtocolNotification notification("/T");
    notification.setResponse("before");
    NotificationRequest none(NOTIFICATION_NONE, tree.x.get());
    BX3ResponseGenerator::generateNotification(&none, &notification);
    EXPECT_STREQ(notification.getResponse().data(), "before");
    NotificationRequest nodeChange(NOTIFICATION_CHG, tree.a.get());
    BX3ResponseGenerator::generateNotification(&nodeChange, &notification);
    EXPECT_STREQ(notification.getResponse().data(), "before");
}

}  // namespace
