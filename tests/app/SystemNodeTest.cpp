/*
 * Checks the system node's read-only build properties and its three reset requests. A method does
 * not reset anything itself here: it sets a flag that its matching query reports, and no test sees
 * a flag fall back. Calls with an argument must be refused without setting a flag.
 */
#include "app/SystemNode.h"

#include "objecttree/Property.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

namespace {

std::string valueOf(SystemNode& node, const char* name)
{
    std::string text;
    // The name must be one the node has, since the result of getProperty is used without a check.
    EXPECT_EQ(node.getProperty(name)->getValueText(text), BX3_OK);
    return text;
}

Bx3ErrorCodes_t call(SystemNode& node, const char* method, const char* arguments = "")
{
    char result[64] = "";
    return node.callMethod(method, arguments, result, sizeof(result));
}

TEST(SystemNodeTest, ShowsTheBuildAndRefusesToChangeIt)
{
    SystemNode node;
    EXPECT_STREQ(node.getName(), "SYS");
    EXPECT_TRUE(std::regex_match(valueOf(node, "GitHash"), std::regex("[0-9a-f]{40}")));
    // The day may be padded with a space, as in "Thu Jan  1 00:00:00 UTC 1970", hence the blank in
    // [ 1-3].
    EXPECT_TRUE(std::regex_match(
        valueOf(node, "BuildTime"),
        std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] "
                   "UTC [0-9]{4}")))
        << valueOf(node, "BuildTime");
    EXPECT_TRUE(
        std::regex_match(valueOf(node, "CompilerVersion"), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));

    for (const char* name : {"GitHash", "BuildTime", "CompilerVersion"}) {
        char value[] = "x";
        EXPECT_EQ(node.setPropertyValue(name, value, sizeof(value)), BX3_ACCESS_DENIED) << name;
    }
}

TEST(SystemNodeTest, EachMethodRecordsItsOwnRequestForGood)
{
    struct Case
    {
        const char* method;
        bool restart, softReset, factoryReset;
    };
    const Case cases[] = {
        {"reset", true, false, false},
        {"softReset", false, true, false},
        {"factoryDefaults", false, false, true},
    };
    for (const Case& c : cases) {
        // A new node for each case, because a flag set by an earlier method would stay and spoil
        // the next comparison.
        SystemNode node;
        EXPECT_EQ(call(node, c.method), BX3_OK) << c.method;
        // A second call succeeds as well; the request simply stays.
        EXPECT_EQ(call(node, c.method), BX3_OK) << c.method;
        // All three flags are compared, so a method that also set a neighbour's flag would fail.
        EXPECT_EQ(node.isRestartRequired(), c.restart) << c.method;
        EXPECT_EQ(node.isSoftResetRequired(), c.softReset) << c.method;
        EXPECT_EQ(node.isFactoryResetRequired(), c.factoryReset) << c.method;
    }
}

TEST(SystemNodeTest, AnArgumentRecordsNothing)
{
    SystemNode node;
    for (const char* method : {"reset", "softReset", "factoryDefaults"}) {
        EXPECT_EQ(call(node, method, "now"), BX3_ILLEGAL_PARAMETER_COUNT) << method;
    }
    // One node takes all three refused calls, so checking once at the end covers them together.
    EXPECT_FALSE(node.isRestartRequired());
    EXPECT_FALSE(node.isSoftResetRequired());
    EXPECT_FALSE(node.isFactoryResetRequired());
}

}  // namespace
