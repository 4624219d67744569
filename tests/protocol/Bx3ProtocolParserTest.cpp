/*
 * Checks the readers that take a single BX3 text line apart: the kind and payload of a
 * notification, the path, name and value fields of a reply, its element type, flags, manual and
 * error code, and the path of a SET command. Tables run one line through several readers at once
 * and print that line when a check fails. A text field the line does not have is expected as empty
 * text, so callers need no separate "not found" case for it.
 */
#include "protocol/Bx3ProtocolParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using P = Bx3ProtocolParser;

TEST(Bx3ProtocolParser, ReadsTheNotificationKind)
{
    // The kinds are 1 for CHG, 2 for NEW, 3 for DEL and 0 for no notification. The two answers are
    // independent: "pw /A.x=1" has kind 0 and still names a property.
    struct Case
    {
        const char* line;
        unsigned int type;
        bool property;
    } cases[] = {
        {"CHG /A.x=1", 1, true}, {"NEW pw /A.x=1", 2, true}, {"DEL /A/K", 3, false},
        {"CHG /A", 0, false},  // six characters: too short to be one
        {"chg /A.x=1", 0, true}, {"pw /A.x=1", 0, true},     {"", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(P::getNotificationTypeFromRemoteNotification(c.line), c.type) << c.line;
        EXPECT_EQ(P::isPropertyNotification(c.line), c.property) << c.line;
    }
    // The kind passed in decides what is cut off. NEW keeps the type word, CHG drops it as well if
    // there is one.
    EXPECT_STREQ(P::getRawMessageFromRemoteNotification("NEW pw /A.x=1", 2, true), "pw /A.x=1");
    EXPECT_STREQ(P::getRawMessageFromRemoteNotification("CHG pw /A.x=1", 1, true), "/A.x=1");
    EXPECT_STREQ(P::getRawMessageFromRemoteNotification("CHG /A.x=1", 1, true), "/A.x=1");
    // Kind 0 gives a null pointer, unlike a bare "CHG", which gives empty text.
    EXPECT_EQ(P::getRawMessageFromRemoteNotification("CHG /A.x=1", 0, true), nullptr);
    EXPECT_STREQ(P::getRawMessageFromRemoteNotification("CHG", 1, false), "");
}

TEST(Bx3ProtocolParser, ReadsTheFieldsOfReplyLines)
{
    // Names and values split at the first "=", so "a=b" stays whole. The value column loses a
    // closing CR LF, but of "\n\r" just the last CR goes; the returned column keeps line endings.
    // Without a dot the path runs on to the end, as in "/A:m=r,s".
    struct Case
    {
        const char* line;
        const char* path;
        const char* property;
        const char* value;
        const char* method;
        const char* returned;
    } cases[] = {
        {"pw /A/B.x=1\r\n", "/A/B", "x", "1", "", "1\r\n"},
        {"pr /A.x=a=b\n\r", "/A", "x", "a=b\n", "", "a=b\n\r"},
        {"pr /A.x=", "/A", "x", "", "", ""},
        {"pr /A.x", "/A", "x", "", "", ""},
        {"pr /A.=1", "/A", "", "1", "", "1"},
        {"mO /A:m=r,s", "/A:m=r,s", "", "r,s", "m", "r,s"},
        {"m- /A:m", "/A:m", "", "", "m", ""},
        {":m=1", "", "", "1", "", "1"},  // the colon must stand third or later
        {"x.y/z", "", "y/z", "", "", ""},
        {"n- /A/B", "/A/B", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(P::getRemoteNodePathFromRemoteNotification(c.line).data(), c.path) << c.line;
        EXPECT_STREQ(P::getPropertyName(c.line).data(), c.property) << c.line;
        EXPECT_STREQ(P::getPropertyValue(c.line).data(), c.value) << c.line;
        EXPECT_STREQ(P::getMethodName(c.line).data(), c.method) << c.line;
        EXPECT_STREQ(P::getMethodReturnValue(c.line).data(), c.returned) << c.line;
    }

    EXPECT_EQ(P::getElementTypeByPrefix("n- /A"), P::ElementNode);
    EXPECT_EQ(P::getElementTypeByPrefix("pr /A.x=1"), P::ElementProperty);
    EXPECT_EQ(P::getElementTypeByPrefix("mO /A:m="), P::ElementMethod);
    EXPECT_EQ(P::getElementTypeByPrefix("-E x"), P::ElementNone);
    EXPECT_EQ(P::getElementTypeByPrefix(""), P::ElementNone);
    EXPECT_EQ(P::getElementTypeByPrefix(nullptr), P::ElementNone);

    EXPECT_FALSE(P::getPropertyReadOnly("NEW pw /A.x=1", true));
    EXPECT_TRUE(P::getPropertyReadOnly("pr /A.x=1", false));
    // With no type word at all the property counts as read-only.
    EXPECT_TRUE(P::getPropertyReadOnly("CHG /A.x=1", true));
    EXPECT_TRUE(P::getPropertyVirtual("pv /A.x=1", false));
    EXPECT_FALSE(P::getPropertyVirtual("pr /A.x=1", false));
    // Only the type word counts, never a value that happens to hold one.
    EXPECT_TRUE(P::getPropertyReadOnly("pr /A.x=pw 3", false));
    // The flag is set although no kind stands in front; the type word is still found at the start.
    EXPECT_FALSE(P::getPropertyReadOnly("pw /A.x=pr 3", true));
    EXPECT_FALSE(P::getPropertyVirtual("pr /A.x=pv 3", false));
    EXPECT_TRUE(P::getPropertyReadOnly("CHG /A.x=pw 3", true));

    EXPECT_STREQ(P::getManual("nm /A the manual text").data(), "the manual text");
    EXPECT_STREQ(P::getManual("nm /A").data(), "");
    EXPECT_STREQ(P::getManual("nm").data(), "");
}

TEST(Bx3ProtocolParser, ReadsErrorCodes)
{
    // Code 10 stands in when an error line carries no digits after "%E" or no "%E" at all, while 0
    // means the line reports no error.
    struct Case
    {
        const char* line;
        unsigned int code;
    } cases[] = {
        {"pE /A.x %E007: Access denied", 7},
        {"-E GET /A B %E001: Syntax error", 1},
        {"nE /A %E1234: x", 123},  // three digits at most
        {"nE /A %E: x", 10},
        {"nE /A failed", 10},
        {"pw /A.x= %E007", 0},  // not an error line
        {"nE /", 0},            // four characters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(P::getErrorCode(c.line), c.code) << c.line;
    }
}

TEST(Bx3ProtocolParser, CommandPathIsThatOfAnUnsignedSet)
{
    // The path ends before the first "=" and keeps the property name. A missing "=", a path
    // without a leading slash or a prefix before SET each give empty text.
    struct Case
    {
        const char* command;
        const char* path;
    } cases[] = {
        {"SET /A/B.c=1\r\n", "/A/B.c"},
        {"SET /A/B.c=x=y", "/A/B.c"},
        {"SET /.x=1", "/.x"},
        {"GET /A/B.c", ""},
        {"1a2B#SET /A.c=1", ""},
        {"SET /A.c", ""},
        {"SET c=1", ""},
        {"SET", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(P::getCommandPath(c.command).data(), c.path) << c.command;
    }
}

}  // namespace
