/*
 * Hands ready-made answer lines to the parser and checks the error code and the extracted fields.
 * The first letters of a line give its kind, and an error line carries its code after a percent
 * sign, as in %E002. Commands with a one-line answer insist on exactly one line, a property get
 * reads just the first, and list commands go through the lines and append to the caller's lists.
 * The parser is one shared const object, so results travel only through return values and output
 * arguments.
 */
#include "boards/Bx3ResponseParser.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/MethodNameList.h"
#include "objecttree/PropertyDescriptorList.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

// Builds the form in which the parser takes an answer: one string per line, without line ends.
Bx3ResponseLines lines(std::initializer_list<const char*> texts)
{
    Bx3ResponseLines result;
    for (const char* text : texts) {
        result.push_back(String(text));
    }
    return result;
}

const Bx3ResponseParser kParser;

struct SingleLineCase
{
    Bx3ResponseLines answer;
    Bx3ErrorCodes_t code;
};

TEST(Bx3ResponseParser, OneLineAnswersAnswerTheirLinesCode)
{
    // Even two good lines are a syntax error here, as is no line at all. An error line without the
    // percent sign has no readable code and counts as an internal error.
    const SingleLineCase cases[] = {
        {lines({"pw /A.x=1"}), BX3_OK},
        {lines({"pw /A.x=1", "pw /A.y=2"}), BX3_SYNTAX_ERROR},
        {lines({}), BX3_SYNTAX_ERROR},
        {lines({"pE /A.x %E004: Invalid value"}), BX3_INVALID_VALUE},
        {lines({"pE /A.x E004: Invalid value"}), BX3_INTERNAL_ERROR},
        {lines({"o-"}), BX3_OK},
    };
    // The four commands share the rule for one-line answers, so each case must give the same code
    // from all of them.
    for (const SingleLineCase& c : cases) {
        EXPECT_EQ(kParser.processOpenCommand(c.answer), c.code);
        EXPECT_EQ(kParser.processCloseCommand(c.answer), c.code);
        String method, value, manual;
        EXPECT_EQ(kParser.processCallCommand(c.answer, method, value), c.code);
        EXPECT_EQ(kParser.processManCommand(c.answer, manual), c.code);
    }
}

TEST(Bx3ResponseParser, SetEchoIsUnescapedAndCutToTheBuffer)
{
    char buffer[8] = "unset";
    // The escapes shrink to a, CR, LF, b, # and c: six characters and the terminator fit into the
    // eight bytes.
    EXPECT_EQ(kParser.processSetCommand(lines({"pw /A.x=a\\r\\nb\\#c"}), buffer, sizeof buffer),
              BX3_OK);
    EXPECT_STREQ(buffer, "a\r\nb#c");
    // A size of 4 leaves room for three characters and the terminator. Cutting the echo is not an
    // error.
    EXPECT_EQ(kParser.processSetCommand(lines({"pw /A.x=0123456789"}), buffer, 4), BX3_OK);
    EXPECT_STREQ(buffer, "012");
    // A caller that does not want the echo passes no buffer and still gets the code.
    EXPECT_EQ(kParser.processSetCommand(lines({"pw /A.x=1"}), nullptr, 0), BX3_OK);
    // Without a dot the path has no property name, so the line is refused.
    EXPECT_EQ(kParser.processSetCommand(lines({"pw /A=1"}), buffer, sizeof buffer),
              BX3_SYNTAX_ERROR);
}

TEST(Bx3ResponseParser, CallAndManTakeTheirFieldsAsSent)
{
    String method, value, manual;
    // The value starts after the first equals sign, so a later one belongs to it. Unlike a set
    // echo or a property value, it keeps its escapes.
    EXPECT_EQ(kParser.processCallCommand(lines({"mO /A:go=a=b\\n"}), method, value), BX3_OK);
    EXPECT_STREQ(method.data(), "go");
    EXPECT_STREQ(value.data(), "a=b\\n");
    EXPECT_EQ(kParser.processManCommand(lines({"pm /A.x the value of x"}), manual), BX3_OK);
    EXPECT_STREQ(manual.data(), "the value of x");
}

TEST(Bx3ResponseParser, GetPropertyReadsTheFirstLine)
{
    String value("kept");
    bool readOnly = false;
    // A virtual property line counts as not existing for a plain get, and the caller's value stays
    // as it was.
    EXPECT_EQ(kParser.processGetPropertyCommand(lines({"pv /A.v=/B"}), value, &readOnly),
              BX3_NOT_EXISTS);
    EXPECT_STREQ(value.data(), "kept");
    // The second line is not looked at, so junk there does no harm. The value arrives unescaped.
    EXPECT_EQ(
        kParser.processGetPropertyCommand(lines({"pr /A.x=\\{1\\}", "junk"}), value, &readOnly),
        BX3_OK);
    EXPECT_STREQ(value.data(), "{1}");
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(kParser.processGetPropertyCommand(lines({"pw /A.x=2"}), value, nullptr), BX3_OK);
    EXPECT_EQ(kParser.processGetPropertyCommand(lines({}), value, nullptr), BX3_SYNTAX_ERROR);
    EXPECT_EQ(
        kParser.processGetPropertyCommand(lines({"pE /A.y %E002: Not exists"}), value, nullptr),
        BX3_NOT_EXISTS);
}

TEST(Bx3ResponseParser, ListsStopAtTheFirstErrorLineAndKeepWhatCameBefore)
{
    ChildNodeNameList children;
    // The error line ends the reading with its own code, E007 as access denied. The two children
    // before it stay in the list and /C is never added.
    EXPECT_EQ(
        kParser.processGetChildNodesCommand(
            lines({"n- /SYS/HEALTH", "n- /A/B", "nE /X %E007: Access denied", "n- /C"}), &children),
        BX3_ACCESS_DENIED);
    ASSERT_EQ(children.getElementCount(), 2U);
    EXPECT_STREQ(children.getElement(0), "HEALTH");
    EXPECT_STREQ(children.getElement(1), "B");

    ChildNodeNameList parents;
    // Here the full path is kept, not just its last part as for children. A line without a path
    // still takes a place, as an empty name.
    EXPECT_EQ(kParser.processGetvirtualCommand(lines({"n- /A/V", "none"}), &parents), BX3_OK);
    EXPECT_STREQ(parents.getElement(0), "/A/V");
    EXPECT_STREQ(parents.getElement(1), "");
}

TEST(Bx3ResponseParser, PropertyListsSkipVirtualsMethodsAndNamelessLines)
{
    PropertyDescriptorList properties;
    // Of the five lines only x and y are kept: one is virtual, one is a method and one has no
    // name.
    EXPECT_EQ(kParser.processGetPropsCommand(
                  lines({"pr /A.x=1", "pv /A.v=/B", "pw /A.y=a\\tb", "m- /A:go", "pr /A.=3"}),
                  &properties),
              BX3_OK);
    ASSERT_EQ(properties.getPropertyCount(), 2U);
    EXPECT_STREQ(properties.getPropertyDescriptorByIndex(0)->name, "x");
    EXPECT_TRUE(properties.getPropertyDescriptorByIndex(0)->readOnly);
    EXPECT_EQ(properties.getPropertyDescriptorByIndex(1)->value, "a\tb");
    EXPECT_FALSE(properties.getPropertyDescriptorByIndex(1)->readOnly);

    MethodNameList methods;
    // A property value with a colon is no method.
    EXPECT_EQ(
        kParser.processGetMethodsCommand(lines({"pr /A.t=12:30", "m- /A:go", "m- /A:"}), &methods),
        BX3_OK);
    ASSERT_EQ(methods.getElementCount(), 1U);
    EXPECT_STREQ(methods.getElement(0), "go");
}

TEST(Bx3ResponseParser, GetAllSortsLinesByKind)
{
    ChildNodeNameList children;
    PropertyDescriptorList properties;
    MethodNameList methods;
    // This command is less strict than the property list above: virtual and nameless properties
    // are both kept. A line of unknown kind is skipped without an error.
    EXPECT_EQ(kParser.processGetAllCommand(
                  lines({"n- /A/B", "pv /A.v=/C", "pw /A.=1", "m- /A:go", "x unknown"}), &children,
                  &properties, &methods),
              BX3_OK);
    EXPECT_EQ(children.getElementCount(), 1U);
    ASSERT_EQ(properties.getPropertyCount(), 2U);
    EXPECT_TRUE(properties.getPropertyDescriptorByIndex(0)->isVirtual);
    EXPECT_STREQ(properties.getPropertyDescriptorByIndex(1)->name, "");
    EXPECT_EQ(methods.getElementCount(), 1U);

    PropertyDescriptorList withVirtual;
    PropertyDescriptorList withoutVirtual;
    MethodNameList more;
    // One answer is read twice, and only the last argument decides whether the virtual property is
    // included.
    const Bx3ResponseLines answer = lines({"n- /A/B", "pv /A.v=/C", "pr /A.x=1", "m- /A:go"});
    EXPECT_EQ(kParser.processGetAllPropertiesAndMethodsCommand(answer, &withVirtual, &more, true),
              BX3_OK);
    EXPECT_EQ(
        kParser.processGetAllPropertiesAndMethodsCommand(answer, &withoutVirtual, &more, false),
        BX3_OK);
    EXPECT_EQ(withVirtual.getPropertyCount(), 2U);
    EXPECT_EQ(withoutVirtual.getPropertyCount(), 1U);
    // Both calls were given this list. Results are appended and duplicates stay, so go is in it
    // twice.
    EXPECT_EQ(more.getElementCount(), 2U);
}

}  // namespace
