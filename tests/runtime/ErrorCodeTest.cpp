/*
 * Checks a one-word error type that stores a stack of four-bit codes together with the duty to be
 * looked at. addError() shifts older codes up and puts the new one lowest, and a copy takes the
 * duty over from its source. The destructor stops the process if the duty is still open and the
 * global checking level demands it. That level is shared by the whole process, so the fixture
 * resets it around each test.
 */
#include "runtime/ErrorCode.h"

#include <gtest/gtest.h>

namespace {

// The checking level is process-wide; every test starts at 0 and leaves the
// level the test program runs with.
class ErrorCodeTest : public ::testing::Test
{
protected:
    void SetUp() override { ErrorCode::setGlobalCheckingLevel(ErrorCode::CheckNone); }
    void TearDown() override { ErrorCode::setGlobalCheckingLevel(programLevel_); }

private:
    // Initialised while the fixture is constructed, before SetUp() lowers the level, so it holds
    // the program's own setting.
    const ErrorCode::CheckLevel programLevel_ = ErrorCode::getGlobalCheckingLevel();
};

ErrorCode failWith(unsigned int code)
{
    ErrorCode result(code);
    return result;  // a named return: the copy path must hand the flags over
}

}  // namespace

TEST_F(ErrorCodeTest, IsOneWord)
{
    EXPECT_EQ(4u, sizeof(ErrorCode));
}

// A code has four bits, so 20 is clamped to 15 rather than cut down to 4.
TEST_F(ErrorCodeTest, ConstructionFromCode)
{
    struct Case
    {
        unsigned int code;
        unsigned int last;
        bool hasError;
    };
    const Case cases[] = {
        {0, 0, false}, {1, 1, true}, {14, 14, true}, {15, 15, true}, {20, 15, true}};
    for (const Case& c : cases) {
        ErrorCode word(c.code);
        EXPECT_EQ(c.last, ErrorCode(c.code).getLastError()) << c.code;
        EXPECT_EQ(c.hasError, word.hasError()) << c.code;
    }
    EXPECT_FALSE(ErrorCode().hasError());
    EXPECT_FALSE(ErrorCode(ErrorCode::ok).hasError());
}

TEST_F(ErrorCodeTest, PushingZeroKeepsTheOlderError)
{
    ErrorCode word(3);
    word.addError(0);
    EXPECT_EQ(0u, word.getLastError());
    EXPECT_TRUE(word.hasError());
    // The 3 moves up four bits and the 0 takes its place: 0x30, which is 48. The newest code is
    // then 0, yet the word still counts as an error.
    EXPECT_EQ(48u, word.getValue());
}

TEST_F(ErrorCodeTest, StackKeepsTheSevenNewestCodes)
{
    ErrorCode word;
    for (unsigned int code = 1; code <= 8; ++code) {
        word.addError(code);
    }
    // The eighth push drops the oldest code, 1, and the top four bits read as 0.
    EXPECT_EQ(0x02345678u, word.getValue());
    EXPECT_EQ(8u, word.getLastError());
}

TEST_F(ErrorCodeTest, AddErrorClampsAndChains)
{
    ErrorCode word;
    word.addError(99).addError(1);
    // 99 is clamped to 15, then pushed up by the 1, giving 0xF1.
    EXPECT_EQ(0xF1u, word.getValue());
}

TEST_F(ErrorCodeTest, IsSameComparesTheStacks)
{
    ErrorCode a(4);
    ErrorCode b(4);
    ErrorCode c(5);
    EXPECT_TRUE(a.isSame(b));
    EXPECT_FALSE(a.isSame(c));
}

TEST_F(ErrorCodeTest, AtLevelZeroNothingIsChecked)
{
    {
        ErrorCode unreadFailure(5);
    }
    {
        ErrorCode unreadSuccess(ErrorCode::ok);
    }
    SUCCEED();
}

// Each object is destroyed at the strictest level, where one left unread would end the test
// program. Every accessor used here therefore has to count as reading, and isSame() has to count
// for both operands.
TEST_F(ErrorCodeTest, ReadingSatisfiesTheStrictestLevel)
{
    ErrorCode::setGlobalCheckingLevel(ErrorCode::CheckStrict);
    {
        ErrorCode(5).hasError();
    }
    {
        ErrorCode(5).getValue();
    }
    {
        ErrorCode(5).getLastError();
    }
    {
        ErrorCode(5).ignoreErrorCheck();
    }
    {
        ErrorCode a(1);
        ErrorCode b(ErrorCode::ok_noCheckRequired);
        a.isSame(b);
    }
    SUCCEED();
}

// a and c are not read in this test, so their destructors would stop the program at this level if
// the copies had not taken the duty over.
TEST_F(ErrorCodeTest, CopyHandsTheDutyToTheCopy)
{
    ErrorCode::setGlobalCheckingLevel(ErrorCode::CheckUnread);
    ErrorCode a(6);
    // a is clear now; only b must be read.
    ErrorCode b(a);  // NOLINT(performance-unnecessary-copy-initialization): the copy is tested
    EXPECT_EQ(6u, b.getLastError());

    ErrorCode c(7);
    ErrorCode d;
    // d's own value is read first, so that what remains to be read afterwards is the duty taken
    // over from c.
    d.getValue();
    d = c;
    EXPECT_EQ(7u, d.getLastError());

    ErrorCode e = failWith(9);
    EXPECT_TRUE(e.hasError());
}

TEST_F(ErrorCodeTest, SelfAssignmentKeepsTheDuty)
{
    ErrorCode a(2);
    ErrorCode& alias = a;
    a = alias;
    ErrorCode::setGlobalCheckingLevel(ErrorCode::CheckUnhandled);
    // The copy itself is what stops the process.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    EXPECT_DEATH({ ErrorCode b(a); }, "ErrorCode not checked and an unhandled error is in it");
    // The death test ran in a child process, so here a still carries its unread error and has to
    // be read before it is destroyed.
    a.hasError();
}

// Each death statement runs in a child process, so the level set inside it does not reach this
// one. The levels build on each other: the first rejects an unread error, the second also an
// unread success, and the third even one made from ok_noCheckRequired.
TEST_F(ErrorCodeTest, DestructorChecksPerLevel)
{
    EXPECT_DEATH(
        {
            ErrorCode::setGlobalCheckingLevel(ErrorCode::CheckUnhandled);
            ErrorCode unread(5);
        },
        "FATAL ERROR: ErrorCode not checked and an unhandled error is in it");
    EXPECT_DEATH(
        {
            ErrorCode::setGlobalCheckingLevel(ErrorCode::CheckUnread);
            ErrorCode unread(ErrorCode::ok);
        },
        "FATAL ERROR: ErrorCode not checked");
    EXPECT_DEATH(
        {
            ErrorCode::setGlobalCheckingLevel(ErrorCode::CheckStrict);
            ErrorCode unread(ErrorCode::ok_noCheckRequired);
        },
        "FATAL ERROR: ErrorCode not checked");

    // Below level 3 a success made from ok_noCheckRequired may go unread,
    // and at level 1 an unread success is fine.
    ErrorCode::setGlobalCheckingLevel(ErrorCode::CheckUnread);
    {
        ErrorCode quiet(ErrorCode::ok_noCheckRequired);
    }
    ErrorCode::setGlobalCheckingLevel(ErrorCode::CheckUnhandled);
    {
        ErrorCode success(ErrorCode::ok);
    }
}

TEST_F(ErrorCodeTest, AssertErrorStopsOnlyOnAnError)
{
    ErrorCode(ErrorCode::ok).assertError("never");
    // Code 3 followed by 2 gives 0x32, so the message shows the whole stack and not just the
    // newest code.
    EXPECT_DEATH(ErrorCode(0x3).addError(2).assertError("bus gone"),
                 "FATAL ERROR: ErrorCode: 0x00000032, message: bus gone");
}
