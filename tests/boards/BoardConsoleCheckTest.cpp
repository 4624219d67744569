// The console check of a board's link against the chassis's emulated
// boards: what it asks the board and what it prints of the answers.
#include "BoardFrame.h"
#include "RecordingBoardServices.h"
#include "boards/Board.h"
#include "sim/BoardEmulator.h"

#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

namespace {

using board_frame::BoardFrame;
using board_frame::eventually;

// What was printed, readable while the link reader prints the late answer.
class PrintedText : public std::streambuf
{
public:
    std::string text()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return text_;
    }

protected:
    // No put area is set up, so single characters arrive here. End of file carries no character
    // and is skipped, and not_eof keeps the return value from looking like a failure to the
    // stream.
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            std::lock_guard<std::mutex> guard(mutex_);
            text_ += traits_type::to_char_type(c);
        }
        return traits_type::not_eof(c);
    }
    // The whole block goes in under one lock, so text() cannot see half of it and a write from
    // another thread cannot land in its middle.
    std::streamsize xsputn(const char* s, std::streamsize count) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        text_.append(s, static_cast<std::size_t>(count));
        return count;
    }

private:
    std::mutex mutex_;
    std::string text_;
};

class BoardConsoleCheckTest : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running on a frame without its network or
    // slot table.
    void SetUp() override
    {
        ASSERT_TRUE(frame_.control.isReady());
        ASSERT_EQ(frame_.init(), 0);
    }

    // Outlives the frame: a late answer may still print after a failure.
    PrintedText printed_;
    std::ostream out_{&printed_};
    // The frame gets the address of this object, so it is declared first and destroyed after the
    // frame has stopped its manager.
    RecordingBoardServices services_;
    BoardFrame frame_{BoardFrame::withServices(&services_)};
};

TEST_F(BoardConsoleCheckTest, PrintsEachAnswerLineAsTheBoardSentIt)
{
    struct Case
    {
        const char* name;
        // Whether the board's root tells the identity (the emulated board's
        // keeps it under /MANAGEMENT/UID only).
        bool rootHasIdentity;
        // The first two answers are shown in brackets after their question. The PartNumber answer
        // is not waited for: it follows the Async: heading as a bare line once it arrives.
        const char* printed;
    };
    const Case cases[] = {
        {"the root tells it", true,
         "Querying ProductName:\n"
         "   [pr /.ProductName=ZARN-4IB-E]\n"
         "Querying SerialNumber:\n"
         "   [pr /.SerialNumber=SN-4711]\n"
         "Querying PartNumber:\n"
         "Async:\n"
         "pr /.PartNumber=73405501\n"},
        {"the root does not know it", false,
         "Querying ProductName:\n"
         "   [pE /.ProductName %E002: Not exists]\n"
         "Querying SerialNumber:\n"
         "   [pE /.SerialNumber %E002: Not exists]\n"
         "Querying PartNumber:\n"
         "Async:\n"
         "pE /.PartNumber %E002: Not exists\n"},
    };
    ASSERT_EQ(frame_.seat("IB2", "IB"), "");
    frame_.start();
    ASSERT_TRUE(frame_.waitForStatus("IB2", "Operational")) << frame_.status("IB2");
    sim::BoardEmulator* board = frame_.emulator("IB2");
    Board* ib2 = frame_.board("IB2");
    // The printed text is not cleared between cases, so this offset marks where the output of the
    // current case begins.
    std::size_t start = 0;
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        for (const auto& field : {std::make_pair("ProductName", "ZARN-4IB-E"),
                                  std::make_pair("SerialNumber", "SN-4711"),
                                  std::make_pair("PartNumber", "73405501")}) {
            // Removing first lets the second case start from a root without the fields the first
            // case added.
            board->removeProperty("/", field.first);
            if (entry.rootHasIdentity) {
                board->addProperty("/", field.first, field.second, true);
            }
        }
        // Forgets earlier traffic, so the counts below cover just the reads of this case.
        board->clearLog();
        EXPECT_TRUE(ib2->testConnection(out_));
        const std::string expected = entry.printed;
        // testConnection may return before the PartNumber line is printed. Waiting for the
        // expected length is enough here, as the comparison after it checks the text itself.
        EXPECT_TRUE(eventually([&] { return printed_.text().size() >= start + expected.size(); }))
            << printed_.text().substr(start);
        EXPECT_EQ(printed_.text().substr(start), expected);
        start += expected.size();
        for (const char* read : {"GET /.ProductName", "GET /.SerialNumber", "GET /.PartNumber"}) {
            EXPECT_EQ(board->countReceived(read), 1u) << read;
        }
    }
}

TEST_F(BoardConsoleCheckTest, AnEmptySlotAnswersNothingAndLeavesNothingWaiting)
{
    frame_.start();
    ASSERT_TRUE(frame_.waitForStatus("IB3", "Not present")) << frame_.status("IB3");
    // The result is true without a board as well; the empty brackets are what shows that no answer
    // came.
    EXPECT_TRUE(frame_.board("IB3")->testConnection(out_));
    // The late read cannot go out: it ends at once, without a line.
    EXPECT_EQ(printed_.text(),
              "Querying ProductName:\n   []\nQuerying SerialNumber:\n   []\n"
              "Querying PartNumber:\nAsync:\n");
    // A callback still pending here would wait for an answer that no board is there to give.
    EXPECT_EQ(frame_.board("IB3")->getPendingCallbackCount(), 0u);
}

}  // namespace
