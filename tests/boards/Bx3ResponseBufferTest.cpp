/*
 * Feeds raw board text to the response buffer and checks what reaches its handler. The text is a
 * stream of CR LF lines: an opener with four hex digits starts a block, a closing brace ends it,
 * and a closer with a bar in front says that more blocks of the same signature follow. Finished
 * blocks go out as answers, while CHG, NEW and DEL lines go out as notifications wherever they
 * stand. State is kept between calls, so the order and the cutting of the chunks matter to the
 * tests.
 */
#include "boards/Bx3ResponseBuffer.h"
#include "boards/Bx3ResponseHandlerInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes each callback down as one line of text, so a test can compare signature, content and
// order in one go. Signatures are recorded in decimal: the opener {00A1 shows up as 161.
class RecordingHandler : public Bx3ResponseHandlerInterface
{
public:
    void handleBx3Response(String& blockText, unsigned short signature) override
    {
        answers.push_back(std::to_string(signature) + ":" + blockText.data());
    }
    bool handleBx3PropertyNotification(NotificationType kind, String& nodePath,
                                       String& propertyName, String& value, bool readOnly) override
    {
        // The kind is recorded as its number; the tests below see 1 for CHG, 2 for NEW and 3 for
        // DEL.
        notifications.push_back(std::to_string(kind) + " " + nodePath.data() + " " +
                                propertyName.data() + "=" + value.data() +
                                (readOnly ? " ro" : " rw"));
        return true;
    }

    std::vector<std::string> answers;
    std::vector<std::string> notifications;
};

class Bx3ResponseBufferTest : public ::testing::Test
{
protected:
    void feed(const std::string& text) { buffer_.processRawData(text.c_str()); }

    RecordingHandler handler_;
    // Declared after handler_, since it is built with that object's address and must be destroyed
    // before it.
    Bx3ResponseBuffer buffer_{&handler_};
};

TEST_F(Bx3ResponseBufferTest, AnAnswerCutInsideALineIsOneAnswer)
{
    feed("{0003\r\npr /SYS/HEA");
    EXPECT_TRUE(handler_.answers.empty());
    feed("LTH.Temp=41\r\n}\r\n");
    ASSERT_EQ(handler_.answers.size(), 1U);
    EXPECT_EQ(handler_.answers[0], "3:pr /SYS/HEALTH.Temp=41\r\n");
}

TEST_F(Bx3ResponseBufferTest, EveryChunkBoundaryGivesTheSameAnswers)
{
    // The stream holds an answer continued over two blocks, a notification between them and an
    // empty answer with the highest signature, 65535.
    const std::string stream =
        "{00A1\r\nn- /A\r\nn- /B\r\n|}\r\nCHG /X.y=1\r\n{00A1\r\nn- /C\r\n}\r\n{FFFF\r\n}\r\n";
    // Running from 0 up to the full size also covers an empty first or second chunk. The other
    // cuts split openers, closers and CR LF pairs.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        RecordingHandler recorded;
        Bx3ResponseBuffer split(&recorded);
        split.processRawData(stream.substr(0, cut).c_str());
        split.processRawData(stream.substr(cut).c_str());
        ASSERT_EQ(recorded.answers.size(), 2U) << cut;
        EXPECT_EQ(recorded.answers[0], "161:n- /A\r\nn- /B\r\nn- /C\r\n") << cut;
        EXPECT_EQ(recorded.answers[1], "65535:") << cut;
        EXPECT_EQ(recorded.notifications.size(), 1U) << cut;
    }
}

TEST_F(Bx3ResponseBufferTest, ContinuedBlocksArriveJoinedWithoutTheBar)
{
    feed("{0007\r\npr /A.x=1\r\n|}\r\n");
    EXPECT_TRUE(handler_.answers.empty());
    EXPECT_EQ(buffer_.getContinuationCount(), 1U);
    // Parts are kept by signature, so 8 can be delivered while 7 still waits for its end.
    feed("{0008\r\npr /B.x=2\r\n}\r\n");  // another answer in between
    feed("{0007\r\npr /A.y=2\r\n}\r\n");
    ASSERT_EQ(handler_.answers.size(), 2U);
    EXPECT_EQ(handler_.answers[0], "8:pr /B.x=2\r\n");
    EXPECT_EQ(handler_.answers[1], "7:pr /A.x=1\r\npr /A.y=2\r\n");
    EXPECT_EQ(buffer_.getContinuationCount(), 0U);
}

TEST_F(Bx3ResponseBufferTest, ANotificationInsideABlockIsNoPartOfIt)
{
    feed(
        "{0003\r\npr /SYS/HEALTH.Temp=41\r\nCHG /SYS/HEALTH.Temp=42\r\npr "
        "/SYS/HEALTH.V=3\r\n}\r\n");
    ASSERT_EQ(handler_.answers.size(), 1U);
    EXPECT_EQ(handler_.answers[0], "3:pr /SYS/HEALTH.Temp=41\r\npr /SYS/HEALTH.V=3\r\n");
    ASSERT_EQ(handler_.notifications.size(), 1U);
    EXPECT_EQ(handler_.notifications[0], "1 /SYS/HEALTH Temp=42 ro");
}

TEST_F(Bx3ResponseBufferTest, NotificationsAreReadByTheirKind)
{
    // The first two lines name a property and are delivered; a DEL without a value gives an empty
    // one. The two lines with only a node path and the one with an empty property name are
    // dropped.
    feed("NEW pw /A.x=a\\nb\r\nDEL pr /A.y\r\nCHG /A/NODE\r\nNEW /A/NODE\r\nCHG /A.=1\r\n");
    ASSERT_EQ(handler_.notifications.size(), 2U);
    // The value is handed on as sent: the handler unescapes it.
    EXPECT_EQ(handler_.notifications[0], "2 /A x=a\\nb rw");
    EXPECT_EQ(handler_.notifications[1], "3 /A y= ro");
}

TEST_F(Bx3ResponseBufferTest, EscapedBracesNeitherOpenNorClose)
{
    // Each doubled backslash is a single one in the stream. The braces behind it are plain value
    // text, and the answer keeps the backslashes.
    feed("{0001\r\npw /A.x=\\{0002\r\npw /A.y=\\}\r\n}\r\n");
    ASSERT_EQ(handler_.answers.size(), 1U);
    EXPECT_EQ(handler_.answers[0], "1:pw /A.x=\\{0002\r\npw /A.y=\\}\r\n");
}

TEST_F(Bx3ResponseBufferTest, TextBeforeTheClosingBraceCountsAndABadCloserIsDropped)
{
    feed("{0001\r\nab}\r\n");
    ASSERT_EQ(handler_.answers.size(), 1U);
    EXPECT_EQ(handler_.answers[0], "1:ab");
    // A brace followed by other text does not close the block, and the line does not enter the
    // answer either.
    feed("{0002\r\nn- /A\r\n}x\r\nn- /B\r\n}\r\n");
    ASSERT_EQ(handler_.answers.size(), 2U);
    EXPECT_EQ(handler_.answers[1], "2:n- /A\r\nn- /B\r\n");
}

TEST_F(Bx3ResponseBufferTest, AnInvalidOpenerOpensNothing)
{
    // One opener has a digit that is not hex, the other five digits. The lines after them
    // therefore lie outside a block and are lost with their closers.
    feed("{12G4\r\nn- /A\r\n}\r\n{01234\r\nn- /B\r\n}\r\n");
    EXPECT_TRUE(handler_.answers.empty());
    EXPECT_FALSE(buffer_.isInBlock());
}

TEST_F(Bx3ResponseBufferTest, AnAbandonedBlockLeavesNoTextForTheNextAnswer)
{
    // A line without CR LF abandons the block.
    feed("{0001\r\nn- /A\r\nbroken\n");
    EXPECT_FALSE(buffer_.isInBlock());
    EXPECT_STREQ(buffer_.getBlockText().data(), "");
    // These lines belonged to the abandoned block. With no block open, neither the text nor the
    // closer has an effect.
    feed("n- /LOST\r\n}\r\n");
    // A new opener cuts a block short.
    feed("{0002\r\nn- /B\r\n{0003\r\nn- /C\r\n}\r\n");
    ASSERT_EQ(handler_.answers.size(), 1U);
    EXPECT_EQ(handler_.answers[0], "3:n- /C\r\n");
}

TEST_F(Bx3ResponseBufferTest, LinesOutsideABlockAreIgnored)
{
    feed("pr /A.x=1\r\n}\r\n\r\n\n");
    EXPECT_TRUE(handler_.answers.empty());
    EXPECT_TRUE(handler_.notifications.empty());
}

TEST_F(Bx3ResponseBufferTest, OverlongLinesAndAnswersAreDroppedWithoutGrowingForGood)
{
    const std::string longLine(Bx3ResponseBuffer::kMaxLineLength + 10, 'x');
    feed("{0001\r\n");
    // No line end has come yet, so the text has to wait as pending, and that store must stay
    // within the bound.
    feed(longLine);
    EXPECT_LE(buffer_.getPending().size(), Bx3ResponseBuffer::kMaxLineLength);
    feed("\r\nn- /A\r\n}\r\n");
    EXPECT_TRUE(handler_.answers.empty());

    // Many lines of fair length add up to an answer beyond the bound.
    const std::string line = "pr /A.x=" + std::string(1000, 'v') + "\r\n";
    feed("{0002\r\n");
    // A line is 1010 characters long. The division rounds down and the loop runs once more than
    // its result, so the total always passes the bound.
    for (unsigned int i = 0; i <= Bx3ResponseBuffer::kMaxAnswerLength / line.size(); ++i) {
        feed(line);
    }
    feed("}\r\n");
    EXPECT_TRUE(handler_.answers.empty());
    EXPECT_LE(buffer_.getBlockText().size(), Bx3ResponseBuffer::kMaxAnswerLength);
    // An oversized answer must not spoil the next one.
    feed("{0003\r\nn- /A\r\n}\r\n");
    EXPECT_EQ(handler_.answers.size(), 1U);
}

TEST_F(Bx3ResponseBufferTest, ContinuationsAreBounded)
{
    // Each round uses a new signature, so no block completes an earlier one and five more are
    // offered than may be kept.
    for (unsigned int i = 0; i < Bx3ResponseBuffer::kMaxContinuations + 5; ++i) {
        char opener[16];
        std::snprintf(opener, sizeof opener, "{%04X\r\n", i);
        feed(std::string(opener) + "n- /A\r\n|}\r\n");
    }
    EXPECT_EQ(buffer_.getContinuationCount(), Bx3ResponseBuffer::kMaxContinuations);
}

}  // namespace
