/*
 * Checks how received bytes are cut into commands, at line feeds by Bx3CommandBuffer and at braces
 * by Bx2CommandBuffer. Chunks go into the buffer, which passes each finished command to a
 * recording handler and keeps the unfinished rest as pending; the tests then compare both. Where
 * the chunks are split must not matter, a NUL may spoil just the command it stands in, and the
 * pending text must stay bounded however much arrives.
 */
#include "protocol/Bx2CommandBuffer.h"
#include "protocol/Bx3CommandBuffer.h"
#include "protocol/CommandHandlerInterface.h"
#include "runtime/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

class RecordingHandler : public CommandHandlerInterface
{
public:
    void handleCommand(const String& command) override
    {
        // Copied with its size, so that a NUL left inside a command would show up in the
        // comparison; data() alone would hide whatever follows it.
        commands.emplace_back(command.data(), command.size());
    }

    std::vector<std::string> commands;
};

struct BufferCase
{
    // Also serves as the last part of the gtest name, so it must be unique in its suite and made
    // of letters, digits or underscores.
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> expected;
    std::string pendingAfter;
};

// gtest prints a parameter through this operator; without it a failure would show the raw bytes of
// the struct.
std::ostream& operator<<(std::ostream& out, const BufferCase& c)
{
    return out << c.name;
}

class Bx3CommandBufferTest : public ::testing::TestWithParam<BufferCase>
{
};

TEST_P(Bx3CommandBufferTest, CutsLines)
{
    RecordingHandler handler;
    Bx3CommandBuffer buffer(&handler);
    for (const std::string& chunk : GetParam().chunks) {
        // The length goes along because a chunk may be empty or hold a NUL.
        buffer.processRawData(chunk.data(), static_cast<unsigned int>(chunk.size()));
    }
    EXPECT_EQ(handler.commands, GetParam().expected);
    EXPECT_EQ(std::string(buffer.getPending().data()), GetParam().pendingAfter);
}

// Only the line feed ends a line; a CR before it is passed on as part of the command. Texts with a
// NUL need the s suffix, since a plain literal would become a std::string that stops at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Lines, Bx3CommandBufferTest,
    ::testing::Values(
        BufferCase{"OneLineWithCrLf", {"GET /T\r\n"}, {"GET /T\r\n"}, ""},
        BufferCase{"SplitOverThreeChunks", {"GE", "T /T\r", "\n"}, {"GET /T\r\n"}, ""},
        BufferCase{"TwoLinesInOneChunk", {"GET /A\r\nGET /B\n"}, {"GET /A\r\n", "GET /B\n"}, ""},
        BufferCase{"NoLineFeedGivesNothing", {"GET /A"}, {}, "GET /A"},
        BufferCase{"TailWaitsForNextChunk", {"GET /A\nGET", " /B\n"}, {"GET /A\n", "GET /B\n"}, ""},
        BufferCase{"EmptyLines", {"\r\n\n"}, {"\r\n", "\n"}, ""},
        BufferCase{"EmptyChunk", {"", "x\n"}, {"x\n"}, ""},
        // A line holding a NUL goes on cut there, without its line feed, so
        // that the parser refuses it; the next line is a request of its own.
        BufferCase{"NulCutsItsOwnLineOnly",
                   {"SET /T.Text=ab\0cd\r\nGET /T\r\n"s},
                   {"SET /T.Text=ab", "GET /T\r\n"},
                   ""},
        BufferCase{"NulInAnEarlierChunk",
                   {"SET /T.Text=a\0"s, "b\r\n", "GET /T\n"},
                   {"SET /T.Text=a", "GET /T\n"},
                   ""},
        BufferCase{"NulAlone", {"\0\r\n"s}, {""}, ""}),
    [](const ::testing::TestParamInfo<BufferCase>& testInfo) {
        return std::string(testInfo.param.name);
    });

TEST(Bx3CommandBufferBound, OverlongLineIsCutButStillEndsAtItsLineFeed)
{
    RecordingHandler handler;
    Bx3CommandBuffer buffer(&handler);
    const std::string piece(1000, 'a');
    // Twenty pieces make 20000 bytes without a line feed. The limit must lie below that for the
    // size check further down to hold.
    for (int i = 0; i < 20; ++i) {
        buffer.processRawData(piece.c_str());
        EXPECT_LE(buffer.getPending().size(), CommandBufferInterface::kMaxPendingLength);
    }
    buffer.processRawData("tail\r\nGET /T\r\n");

    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(handler.commands.size(), 2u);
    // The kept beginning plus the line feed: long enough for the message to
    // know it was cut, and the next line is not swallowed.
    EXPECT_EQ(handler.commands[0].size(), CommandBufferInterface::kMaxPendingLength + 1);
    EXPECT_EQ(handler.commands[0].back(), '\n');
    EXPECT_EQ(handler.commands[1], "GET /T\r\n");
}

class Bx2CommandBufferTest : public ::testing::TestWithParam<BufferCase>
{
};

TEST_P(Bx2CommandBufferTest, CutsBracedCommands)
{
    RecordingHandler handler;
    Bx2CommandBuffer buffer(&handler);
    for (const std::string& chunk : GetParam().chunks) {
        buffer.processRawData(chunk.data(), static_cast<unsigned int>(chunk.size()));
    }
    EXPECT_EQ(handler.commands, GetParam().expected);
    EXPECT_EQ(std::string(buffer.getPending().data()), GetParam().pendingAfter);
}

// A command runs from the last "{" before a "}" up to that "}". So "{xy{PING}" yields "{PING}",
// and "junk}" yields nothing and leaves nothing pending. After a NUL the command goes on without
// its closing brace, as "{PI".
INSTANTIATE_TEST_SUITE_P(
    Braces, Bx2CommandBufferTest,
    ::testing::Values(
        BufferCase{"Ping", {"{PING}"}, {"{PING}"}, ""},
        BufferCase{"SplitPing", {"{PI", "NG}"}, {"{PING}"}, ""},
        BufferCase{"TextBeforeLastOpeningBraceIsDropped", {"{xy{PING}"}, {"{PING}"}, ""},
        BufferCase{"ClosingBraceAloneEmptiesBuffer", {"junk}"}, {}, ""},
        BufferCase{"TwoCommands", {"{A}{B}"}, {"{A}", "{B}"}, ""},
        BufferCase{"UnfinishedWaits", {"{A"}, {}, "{A"},
        BufferCase{"NulCutsItsOwnCommandOnly", {"{PI\0NG}{PING}"s}, {"{PI", "{PING}"}, ""}),
    [](const ::testing::TestParamInfo<BufferCase>& testInfo) {
        return std::string(testInfo.param.name);
    });

TEST(Bx2CommandBufferBound, EndlessNoiseStaysBounded)
{
    RecordingHandler handler;
    Bx2CommandBuffer buffer(&handler);
    const std::string noise(1000, 'n');
    for (int i = 0; i < 20; ++i) {
        buffer.processRawData(noise.c_str());
        EXPECT_LE(buffer.getPending().size(), CommandBufferInterface::kMaxPendingLength);
    }
    // A buffer that has been filled up with noise must still take in a whole command, and none of
    // the noise may come out with it.
    buffer.processRawData("{PING}");
    EXPECT_EQ(handler.commands, std::vector<std::string>{"{PING}"});
}

}  // namespace
