// A board's RAM log copied into a controller log: the entries an emulated
// board changes under /MANAGEMENT/LOG/RAMLOG/ALL become log lines, and the
// board is told to clear what was taken; a flood is held back.
#include "BoardFrame.h"
#include "boards/RemoteRamLogHandler.h"
#include "objecttree/RecordingLog.h"
#include "sim/BoardEmulator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using board_frame::BoardFrame;
using board_frame::eventually;
using board_frame::TestClock;
using Handler = MountedDevice::RemoteRamLogHandler;
using Limiter = MountedDevice::RemoteRamLogHandler::LogFrequencyLimiter;

// Builds an entry of ten fields parted by semicolons: entry("0", "APP", "first") gives
// "0;1234;APP;1F;first;T7;1;DEADBEEF;CAFE;x". In order they are level, time, tag, code in hex,
// message, task, occurrence, LR and SP, then a last one that does not show up in the log line.
std::string entry(const std::string& level, const std::string& tag, const std::string& message,
                  const std::string& occurrence = "1")
{
    return level + ";1234;" + tag + ";1F;" + message + ";T7;" + occurrence + ";DEADBEEF;CAFE;x";
}

// An entry is written as a property on the emulated board, travels over the link as a notification
// and reaches handler_, which writes to log_. All of this runs beside the test, so the helpers
// poll instead of looking once.
class RemoteRamLogHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame_.control.isReady());
        ASSERT_EQ(frame_.init(), 0);
        ASSERT_EQ(frame_.seat("IB1", "IB"), "");
        board_ = frame_.emulator("IB1");
        // Both nodes need to exist on the board before the frame starts and the handler subscribes
        // to the entries.
        board_->addProperty(Handler::kRamLogNode, "All", "0", true);
        board_->addProperty(Handler::kEntriesNode, "1", "", true);
        // A static shared by all handlers: it is set before this one is made and cleared in
        // TearDown once it is gone.
        Handler::timerService = &frame_.timers;
        frame_.start();
        ASSERT_TRUE(frame_.waitForStatus("IB1", "Operational"));
        device_ = frame_.board("IB1");
        handler_ = std::make_unique<Handler>(device_, &log_, &clock_);
        handler_->onConnect();
        device_->subscribe(Handler::kEntriesNode, handler_.get(), false);
        // An entry written before the board has seen the OPEN might not be announced, so the tests
        // begin only after it.
        ASSERT_TRUE(board_->waitForCommand(std::string("OPEN ") + Handler::kEntriesNode,
                                           board_frame::kPatienceMs));
    }
    void TearDown() override
    {
        // TearDown also runs when an ASSERT in SetUp failed, and then device_ may still be null.
        // Otherwise the subscription is ended first, while the handler it points to still exists.
        if (device_ != nullptr) {
            device_->unSubscribe(handler_.get());
        }
        frame_.stop();
        handler_.reset();
        Handler::timerService = nullptr;
    }
    void write(unsigned int position, const std::string& text)
    {
        board_->addProperty(Handler::kEntriesNode, std::to_string(position), text, true);
    }
    // The entry's line, by its message.
    bool logged(const std::string& text, RecordingLog::Entry* found = nullptr)
    {
        // Searches the whole log on each try by part of the text, so a caller has to choose text
        // that fits one line only.
        return eventually([&] {
            for (const RecordingLog::Entry& e : log_.entries()) {
                if (e.text.find(text) != std::string::npos) {
                    if (found != nullptr) {
                        *found = e;
                    }
                    return true;
                }
            }
            return false;
        });
    }
    bool cleared(unsigned int position, std::size_t count = 1)
    {
        return board_->waitForCommand(std::string("CALL ") + Handler::kRamLogNode +
                                          ":clearLogToIndex(" + std::to_string(position) + ")",
                                      board_frame::kPatienceMs, count);
    }

    BoardFrame frame_;
    TestClock clock_{5000000};
    RecordingLog log_;
    sim::BoardEmulator* board_ = nullptr;
    Board* device_ = nullptr;
    // Was given pointers to log_ and clock_. Being declared after them, it would also be destroyed
    // before them.
    std::unique_ptr<Handler> handler_;
};

TEST_F(RemoteRamLogHandlerTest, AnEntryBecomesALineAtItsLevelTagAndCode)
{
    struct Case
    {
        const char* level;
        const char* tag;
        Log::Level expectedLevel;
        const char* expectedTag;
    };
    // Levels 0 and 1 become notice and warning; 2 and the unknown 9 both become error.
    const Case cases[] = {
        {"0", "APP", Log::Notice, "APP"},
        {"1", "net_if-2.x", Log::Warning, "net_if-2.x"},
        {"2", "HDMI", Log::Error, "HDMI"},
        {"9", "HDMI", Log::Error, "HDMI"},
        // No text of a board becomes a tag unless it is a plain name.
        {"0", "two words", Log::Notice, "LOG"},
        {"0", "%s%n", Log::Notice, "LOG"},
        {"0", "", Log::Notice, "LOG"},
        {"0", "A_NAME_LONGER_THAN_ANY_TAG_WE_USE", Log::Notice, "LOG"},
    };
    // Entry 1 is already there from SetUp.
    unsigned int position = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const std::string message = "message " + std::to_string(position);
        write(position, entry(c.level, c.tag, message));
        RecordingLog::Entry line;
        // The closing semicolon keeps a message number from matching a longer one that starts with
        // the same digits.
        ASSERT_TRUE(logged(" Msg: " + message + ";", &line));
        EXPECT_EQ(line.text, " Msg: " + message +
                                 "; Time: 1234; TaskID: T7; Position: " + std::to_string(position) +
                                 "; Occurency: 1; LR: 0XDEADBEEF; SP: 0XCAFE");
        EXPECT_EQ(line.level, c.expectedLevel);
        EXPECT_EQ(line.tag, c.expectedTag);
        // The code field is read as hex: "1F" is 31.
        EXPECT_EQ(line.code, 0x1Fu);
        ++position;
    }

    // Five fields instead of ten: the entry is reported as invalid, not logged in part.
    write(40, "0;1;APP;1F;short");
    EXPECT_TRUE(logged(" Invalid log received"));
}

TEST_F(RemoteRamLogHandlerTest, TheBoardIsToldToClearWhatWasTaken)
{
    // Without this method the emulated board would refuse the clear, as the next test has it.
    board_->addMethod(Handler::kRamLogNode, Handler::kClearMethod, "Clears up to a position");
    write(3, entry("0", "APP", "first"));
    write(5, entry("0", "APP", "second", "2"));
    ASSERT_TRUE(logged("second"));
    // Once a minute, up to the highest position taken; nothing more while
    // no entry came.
    frame_.timers.tickAll();
    EXPECT_TRUE(cleared(5));
    // No entry came since the last tick. The count of one clear up to 5, checked further down,
    // proves that this tick sent nothing.
    frame_.timers.tickAll();

    // 64 counted entries clear at once; repeated occurrences do not count.
    for (unsigned int position = 10; position < 10 + Handler::kClearAfterEntries; ++position) {
        write(position, entry("0", "APP", "entry " + std::to_string(position)));
    }
    // Positions 10 to 73 are 64 entries. The one at 3 was cleared by the tick and no longer
    // counts; otherwise the limit would be met at 72.
    EXPECT_TRUE(cleared(73));
    EXPECT_EQ(board_->countReceived("CALL /MANAGEMENT/LOG/RAMLOG:clearLogToIndex(5)"), 1u);
    // 2 entries at first and 64 after them make 66 lines; other lines may come on top.
    EXPECT_TRUE(log_.entries().size() >= 66u);
    for (const RecordingLog::Entry& e : log_.entries()) {
        EXPECT_EQ(e.text.find("Invalid response"), std::string::npos) << e.text;
    }
}

TEST_F(RemoteRamLogHandlerTest, AClearTheBoardRefusesIsLogged)
{
    // The clear method was not added to the board here, so the call is bound to fail.
    write(3, entry("0", "APP", "first"));
    ASSERT_TRUE(logged("first"));
    frame_.timers.tickAll();
    EXPECT_TRUE(cleared(3));
    EXPECT_TRUE(
        logged(" Invalid response received after calling method "
               "/MANAGEMENT/LOG/RAMLOG/clearLogToIndex(3)"));
}

TEST(LogFrequencyLimiterTest, AFloodOfFourSecondsIsHeldBackUntilASecondIsQuiet)
{
    RecordingLog log;
    TestClock clock(1000000);
    Limiter limiter(&log, &clock);
    // Plays one second: all entries arrive at the same clock time, then the clock moves on 1000
    // ms. The result is the answer after the last entry.
    auto second = [&](unsigned int entries) {
        bool suppressed = false;
        for (unsigned int i = 0; i < entries; ++i) {
            limiter.logMessageArrived();
            suppressed = limiter.areLogMessagesSuppressed();
        }
        clock.advance(1000);
        return suppressed;
    };
    // 99 a second is no flood.
    for (int s = 0; s < 6; ++s) {
        EXPECT_FALSE(second(99)) << s;
    }
    // 100 entries make a second count as flooded. The first four such seconds still pass; the
    // fifth has four flooded ones behind it and is held back.
    for (int s = 0; s < 4; ++s) {
        EXPECT_FALSE(second(100)) << s;
    }
    EXPECT_TRUE(second(100));
    EXPECT_TRUE(limiter.wereLogMessagesSuppressed());
    EXPECT_TRUE(second(100));
    // A quiet second among the four before ends it.
    clock.advance(1000);
    EXPECT_FALSE(second(1));
    // The first question after the flood still says yes, and asking uses it up, so the next one
    // says no.
    EXPECT_TRUE(limiter.wereLogMessagesSuppressed());
    EXPECT_FALSE(limiter.wereLogMessagesSuppressed());

    // One line at the start and one at the end, however many entries and seconds lay between.
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].text, "Logging has been suppressed due to log flood");
    EXPECT_EQ(log.entries()[1].text, "Logging has been re-enabled");
    EXPECT_EQ(log.entries()[0].tag, "LOG");
}

TEST(LogFrequencyLimiterTest, AnOldFloodDoesNotHoldBackWhatComesAfterAPause)
{
    RecordingLog log;
    TestClock clock(1000000);
    Limiter limiter(&log, &clock);
    // 150 a second is well over the limit, but the limiter is not asked here, so it has logged
    // nothing yet.
    for (int s = 0; s < 4; ++s) {
        for (int i = 0; i < 150; ++i) {
            limiter.logMessageArrived();
        }
        clock.advance(1000);
    }
    // Five quiet seconds: one ring round, the counters of the flood are old.
    clock.advance(5000);
    // The clock stands at 1009000 ms now. The counts of 150 must be dropped for their age, as by
    // number alone they would still look like a flood.
    limiter.logMessageArrived();
    EXPECT_FALSE(limiter.areLogMessagesSuppressed());
    EXPECT_TRUE(log.entries().empty());
}

}  // namespace
