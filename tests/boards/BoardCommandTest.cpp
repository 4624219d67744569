/*
 * Checks how a board command turns its signature, operation, path, name and value into one request
 * line, how it splits a raw answer into lines, and when it counts as too old or timed out.
 * TestCommand supplies the parser and generator pointers and an empty response handler, so
 * commands can be made without a board. The request lines come from a table of cases, while the
 * age and timeout tests swap the shared command clock for one they move by hand. That clock has to
 * be in place before the command is made, because the creation time is taken from it.
 */
#include "boards/BoardCommand.h"
#include "boards/Bx3CommandGenerator.h"
#include "boards/MountedDevice.h"
#include "objecttree/NodePath.h"
#include "runtime/FakeTimer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TestCommand : public BoardCommand
{
public:
    // The NodePath made here is a temporary that lives until the delegated constructor returns, so
    // the address passed on to BoardCommand is good only during construction.
    TestCommand(unsigned short signature, BX3OperationType operation, const char* path,
                const char* name = "", const char* value = "")
        : TestCommand(signature, operation, NodePath(path), name, value)
    {}
    void processCommandResponse() override {}

private:
    TestCommand(unsigned short signature, BX3OperationType operation, const NodePath& path,
                const char* name, const char* value)
        : BoardCommand(&MountedDevice::bx3ResponseParser, &MountedDevice::bx3CommandGenerator,
                       signature, operation, &path, String(name), String(value))
    {}
};

struct CommandCase
{
    // Printed as four upper-case hex digits with leading zeros: 42 becomes 002A.
    unsigned short signature;
    BX3OperationType operation;
    // A missing leading slash is added: SYS/HEALTH is sent as /SYS/HEALTH, and an empty path as /.
    const char* path;
    const char* name;
    const char* value;
    const char* line;
};

class CommandLine : public ::testing::TestWithParam<CommandCase>
{
};

TEST_P(CommandLine, IsSignedAndEndsInCrLf)
{
    const CommandCase& c = GetParam();
    TestCommand command(c.signature, c.operation, c.path, c.name, c.value);
    EXPECT_EQ(command.getCommandString().data(), std::string(c.line));
    // The description alone gives the same text without the signature.
    const NodePath path(c.path);
    const Bx3ClientCommand described(c.operation, &path, String(c.name), String(c.value));
    // Drops the four hex digits and the #. For the case whose whole line is 0001# this leaves an
    // empty string, so the description of that kind has no text at all.
    EXPECT_EQ(described.genBx3Command().data(), std::string(c.line).substr(5));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CommandLine,
    ::testing::Values(
        CommandCase{0x0003, GET_PROPERTIES, "SYS/HEALTH", "", "", "0003#GET /SYS/HEALTH.*\r\n"},
        CommandCase{0x00A1, CALL_METHOD, "/EDID/E/E2", "setDisplayId", "",
                    "00A1#CALL /EDID/E/E2:setDisplayId()\r\n"},
        CommandCase{42, SET_PROPERTY, "/EDID/E/E1", "Data", "00FF",
                    "002A#SET /EDID/E/E1.Data=00FF\r\n"},
        CommandCase{0, GET_CHILD_NODES, "", "", "", "0000#GET /\r\n"},
        CommandCase{0xFFFF, GET_PROPERTY, "/A", "x", "", "FFFF#GET /A.x\r\n"},
        CommandCase{1, GET_METHODS, "/A", "", "", "0001#GET /A.*\r\n"},
        CommandCase{1, GET_PROPERTIES_AND_METHODS, "/A", "", "", "0001#GET /A.*\r\n"},
        CommandCase{1, GET_VIRTUAL, "/ignored", "", "", "0001#GETVIRTUAL\r\n"},
        CommandCase{1, GET_ALL, "/A/B", "", "", "0001#GETALL /A/B\r\n"},
        CommandCase{1, MAN_NODE, "/A", "", "", "0001#MAN /A\r\n"},
        CommandCase{1, MAN_PROPERTY, "/A", "x", "", "0001#MAN /A.x\r\n"},
        CommandCase{1, MAN_METHOD, "/A", "go", "", "0001#MAN /A:go\r\n"},
        CommandCase{1, CPU_OPEN, "/A", "", "", "0001#OPEN /A\r\n"},
        CommandCase{1, CLIENT_OPEN, "/A", "", "", "0001#OPEN /A\r\n"},
        CommandCase{1, CPU_CLOSE, "/A", "", "", "0001#CLOSE /A\r\n"},
        CommandCase{1, CLIENT_CLOSE, "/A", "", "", "0001#CLOSE /A\r\n"},
        CommandCase{1, static_cast<BX3OperationType>(8), "/A", "", "", "0001#"},
        // A value can never end the line or forge a second command.
        CommandCase{7, SET_PROPERTY, "/A", "Name", "a\r\n0009#SET /X.y=1",
                    "0007#SET /A.Name=a\\r\\n0009\\#SET /X.y=1\r\n"},
        CommandCase{7, CALL_METHOD, "/A", "go", "x)(\\", "0007#CALL /A:go(x\\)\\(\\\\)\r\n"}));

TEST(BoardCommand, AnswerLinesLoseTheirCrAndStayEscaped)
{
    TestCommand command(1, GET_PROPERTIES, "/A");
    // The doubled backslash puts a backslash and an n into the answer, two plain characters that
    // must reach the stored line unchanged. Just the real line ends split the text.
    command.saveRawResponse(String("pr /A.x=1\r\npw /A.y=a\\nb\r\n"));
    ASSERT_EQ(command.getResponse().size(), 2U);
    EXPECT_STREQ(command.getResponse().front().data(), "pr /A.x=1");
    EXPECT_STREQ(command.getResponse().back().data(), "pw /A.y=a\\nb");
    // The text before a closing brace on the same line has no line end.
    command.saveRawResponse(String("pr /A.x=1\r\nab"));
    EXPECT_STREQ(command.getResponse().back().data(), "ab");
    // Saving replaces the lines of the previous answer, so an empty answer leaves an empty list.
    command.saveRawResponse(String(""));
    EXPECT_TRUE(command.getResponse().empty());
}

// The clock of the commands made while it lives; the monotonic clock again
// after.
class CommandClock
{
public:
    explicit CommandClock(uint32_t nowMs) : clock(nowMs) { BoardCommand::setClock(&clock); }
    // The body runs before the clock member is destroyed, so the shared pointer is cleared while
    // it is still valid.
    ~CommandClock() { BoardCommand::setClock(nullptr); }
    // A copy's destructor would reset the shared clock while the first object is still in use.
    CommandClock(const CommandClock&) = delete;
    CommandClock& operator=(const CommandClock&) = delete;

    FakeTimer clock;
};

// Both start just before the millisecond count wraps.
constexpr uint32_t kBeforeTheWrapMs = 0xFFFFF000U;

TEST(BoardCommand, IsTooOldMoreThanTenSecondsAfterItsCreation)
{
    CommandClock time(kBeforeTheWrapMs);
    TestCommand command(1, GET_PROPERTY, "/A", "x");
    EXPECT_EQ(command.getCreationTime(), kBeforeTheWrapMs);
    EXPECT_FALSE(command.isTooOld());
    // The start is 4096 ms short of the wrap, so the clock now reads 5904. An unsigned subtraction
    // still gives an age of 10000 ms, which is the last age that is not too old.
    time.clock.advance(10000);
    EXPECT_FALSE(command.isTooOld());
    // Sending it makes it no younger.
    command.setSendTime();
    time.clock.advance(1);
    EXPECT_TRUE(command.isTooOld());
    // A command made now is new.
    TestCommand later(2, GET_PROPERTY, "/A", "x");
    EXPECT_FALSE(later.isTooOld());
}

TEST(BoardCommand, TimesOutItsTimeOutInSecondsAfterTheSend)
{
    CommandClock time(kBeforeTheWrapMs);
    TestCommand command(1, SET_PROPERTY, "/A", "x", "1");
    EXPECT_EQ(command.getTimeoutSec(), 5);
    // Never sent: nothing will ever answer it.
    EXPECT_TRUE(command.hasTimeoutOccured());
    // The time before the send does not count.
    time.clock.advance(60000);
    command.setSendTime();
    EXPECT_FALSE(command.hasTimeoutOccured());
    // The limit is inclusive: 5000 ms after the send is still in time, 5001 ms is not.
    time.clock.advance(5000);
    EXPECT_FALSE(command.hasTimeoutOccured());
    time.clock.advance(1);
    EXPECT_TRUE(command.hasTimeoutOccured());

    // The new limit also applies to the send already made: 5001 ms have passed, well under 30000.
    command.setTimeoutSec(30);
    EXPECT_FALSE(command.hasTimeoutOccured());
    // 5001 + 25000 is 30001 ms, one past the new limit.
    time.clock.advance(25000);
    EXPECT_TRUE(command.hasTimeoutOccured());
    // Sent again, it waits again.
    command.setSendTime();
    EXPECT_FALSE(command.hasTimeoutOccured());

    // The timeouts seen above have not set this flag; it changes through its setter.
    EXPECT_FALSE(command.isRemovable());
    command.setRemovable(true);
    EXPECT_TRUE(command.isRemovable());
    command.setRemovable(false);
    EXPECT_FALSE(command.isRemovable());
}

TEST(BoardCommand, NamesGoWhereTheKindWantsThem)
{
    TestCommand call(1, CALL_METHOD, "/A", "go");
    EXPECT_STREQ(call.getMethodName().data(), "go");
    // The name that does not fit the kind reads as an empty string, not as null.
    EXPECT_STREQ(call.getPropertyName().data(), "");
    TestCommand set(1, SET_PROPERTY, "/A", "x", "1");
    EXPECT_STREQ(set.getPropertyName().data(), "x");
    EXPECT_STREQ(set.getNodeName().data(), "/A");
    EXPECT_TRUE(Bx3ClientCommand::isSubscriptionCommand(CLIENT_CLOSE));
    EXPECT_FALSE(Bx3ClientCommand::isSubscriptionCommand(CALL_METHOD));
    EXPECT_TRUE(Bx3ClientCommand::isClientCommand(CLIENT_OPEN));
    EXPECT_FALSE(Bx3ClientCommand::isClientCommand(CPU_OPEN));
}

}  // namespace
