/*
 * Captures standard output and checks the lines StdoutLog prints: a colour sequence chosen by
 * level, the fields separated by semicolons, and the reset sequence. It also checks that messages
 * below the minimal level are dropped and that lines written by several threads stay whole.
 */
#include "runtime/StdoutLog.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class StdoutLogTest : public ::testing::Test
{
protected:
    // The minimal level is static and shared by all logs, so a test that raises it would silence
    // the tests after it.
    ~StdoutLogTest() override { StdoutLog::setMinimalLogLevel(Log::Debug); }
};

TEST_F(StdoutLogTest, PrintsOneColouredLinePerMessage)
{
    StdoutLog log("Unit");
    ::testing::internal::CaptureStdout();
    log.log(Log::Debug, "SW", 0, "d %d", 1);
    log.log(Log::Notice, "SW", 0, "n");
    // The number is printed as eight hexadecimal digits: 22 becomes 00000016.
    log.log(Log::Warning, "HW", 22, "w");
    log.log(Log::Error, "DB", 0xffffffff, "e");
    log.log(Log::Fatal, "SW", 0, "f");
    // A level beyond the known ones is printed like Fatal.
    log.log(static_cast<Log::Level>(9), "SW", 0, "beyond");
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(
        "\x1b[7;49;93mUnit;DEBUG;SW;00000000;d 1\x1b[m\n"
        "\x1b[mUnit;NOTICE;SW;00000000;n\x1b[m\n"
        "\x1b[22;33mUnit;WARNING;HW;00000016;w\x1b[m\n"
        "\x1b[22;31mUnit;ERROR;DB;FFFFFFFF;e\x1b[m\n"
        "\x1b[1;31;40mUnit;FATAL;SW;00000000;f\x1b[m\n"
        "\x1b[1;31;40mUnit;FATAL;SW;00000000;beyond\x1b[m\n",
        out);
}

TEST_F(StdoutLogTest, MessagesBelowTheMinimalLevelAreDropped)
{
    StdoutLog log("Unit");
    StdoutLog::setMinimalLogLevel(Log::Error);
    ::testing::internal::CaptureStdout();
    log.log(Log::Warning, "SW", 0, "dropped");
    log.log(Log::Error, "SW", 0, "kept");
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ("\x1b[22;31mUnit;ERROR;SW;00000000;kept\x1b[m\n", out);
}

TEST_F(StdoutLogTest, LinesOfConcurrentThreadsNeverInterleave)
{
    StdoutLog log("Unit");
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    ::testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i) {
                // The thread's number goes into two fields, so a line mixed from two threads can
                // be recognised below.
                log.log(Log::Notice, "SW", static_cast<unsigned>(t), "thread %d line %d", t, i);
            }
        });
    }
    // All threads must be done before the captured text is read, or lines would be missing.
    for (auto& thread : threads) {
        thread.join();
    }
    std::istringstream out(::testing::internal::GetCapturedStdout());
    std::regex line("\x1b\\[mUnit;NOTICE;SW;0000000([0-3]);thread ([0-3]) line [0-9]+\x1b\\[m");
    int count = 0;
    for (std::string text; std::getline(out, text); ++count) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, line)) << text;
        EXPECT_EQ(m[1], m[2]);
    }
    // 4 threads with 200 lines each make 800.
    EXPECT_EQ(kThreads * kLines, count);
}

}  // namespace
