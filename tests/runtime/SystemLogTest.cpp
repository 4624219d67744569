/*
 * Checks the syslog text that SystemLog builds and the way it leaves the process. The
 * SystemLogFormat tests call formatDatagram() through a variadic wrapper, with a fixed time and TZ
 * set to UTC, so that whole strings can be compared. The SystemLogTest tests send through a
 * SyslogSocket connected to a DatagramReader and read back what arrived, or capture stdout when
 * printing is switched on. The minimal level is static, so that fixture puts it back to Debug
 * after each test.
 */
#include "runtime/SystemLog.h"

#include "DatagramReader.h"
#include "runtime/SyslogSocket.h"
#include "runtime/SystemRoot.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

namespace {

// Parameter 8 is fmt and 9 the first variadic one, so the compiler checks each call's arguments
// against its format string.
__attribute__((format(printf, 8, 9))) std::string format(unsigned facility, time_t now,
                                                         const char* name, int pid,
                                                         Log::Level level, const char* tag,
                                                         unsigned code, const char* fmt, ...)
{
    char buffer[SystemLog::kDatagramSize];
    va_list args;
    va_start(args, fmt);
    unsigned length =
        SystemLog::formatDatagram(buffer, facility, now, name, pid, level, tag, code, fmt, args);
    va_end(args);
    // Built from the returned length and not up to the first NUL, so a terminator counted in that
    // length stays visible to the tests.
    return std::string(buffer, length);
}

// 3 March, 14:05:09 in the time zone set by UtcFixture.
time_t march3()
{
    struct tm t
    {
    };
    // tm_year counts from 1900 and tm_mon from 0, so month 2 is March.
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 3;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    return timegm(&t);
}

class SystemLogFormat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tz = getenv("TZ");
        // Copied, because the setenv() below may invalidate what getenv() returned. hadTz_ keeps
        // an unset TZ apart from an empty one, so TearDown() can restore either.
        savedTz_ = tz == nullptr ? "" : tz;
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC0", 1);
        // Makes the C library take up the changed TZ.
        tzset();
    }
    void TearDown() override
    {
        if (hadTz_) {
            setenv("TZ", savedTz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::string savedTz_;
    bool hadTz_ = false;
};

TEST_F(SystemLogFormat, AnErrorOfTheMainInstance)
{
    // 131 is facility 128 plus severity 3. A one-digit day is padded with a blank, and the code is
    // written as eight hex digits.
    EXPECT_EQ("<131>Mar  3 14:05:09 ZARN-Controller[812]: 3;HW;0x00000005;I2C failed",
              format(128, march3(), "ZARN-Controller", 812, Log::Error, "HW", 5, "I2C failed"));
    // Ten days of 86400 seconds turn the 3rd into the 13th, a day that needs no padding.
    EXPECT_EQ("<131>Mar 13 14:05:09 ZARN-Controller[812]: 3;HW;0xDEADBEEF;x=7",
              format(128, march3() + 10 * 86400, "ZARN-Controller", 812, Log::Error, "HW",
                     0xdeadbeef, "x=%d", 7));
}

TEST_F(SystemLogFormat, PriorityAndLevelNumberFollowTheLevel)
{
    // The number in front is the facility plus a syslog severity: levels 0 to 4 add 7, 5, 4, 3 and
    // 0, so level 3 with facility 184 gives 187. Levels out of range are clamped, 7 to 4 and -3 to
    // 0.
    struct
    {
        int level;
        unsigned facility;
        const char* prefix;
    } cases[] = {
        {0, 128, "<135>Mar  3 14:05:09 n[1]: 0;"}, {1, 128, "<133>Mar  3 14:05:09 n[1]: 1;"},
        {2, 128, "<132>Mar  3 14:05:09 n[1]: 2;"}, {3, 128, "<131>Mar  3 14:05:09 n[1]: 3;"},
        {4, 128, "<128>Mar  3 14:05:09 n[1]: 4;"}, {7, 128, "<128>Mar  3 14:05:09 n[1]: 4;"},
        {3, 184, "<187>Mar  3 14:05:09 n[1]: 3;"}, {-3, 128, "<135>Mar  3 14:05:09 n[1]: 0;"},
    };
    for (const auto& c : cases) {
        std::string text =
            format(c.facility, march3(), "n", 1, static_cast<Log::Level>(c.level), "T", 0, "m");
        EXPECT_EQ(std::string(c.prefix) + "T;0x00000000;m", text) << "level " << c.level;
    }
}

TEST_F(SystemLogFormat, ALongMessageFillsTheBufferAndEndsInItsTerminator)
{
    std::string message(300, 'm');
    std::string text =
        format(128, march3(), "ZARN-Controller", 812, Log::Error, "HW", 5, "%s", message.c_str());
    // A text that is cut has its terminator counted in the length: 255 characters and one NUL.
    ASSERT_EQ(256u, text.size());
    EXPECT_EQ('\0', text[255]);
    EXPECT_EQ(std::string::npos, text.substr(0, 255).find('\0'));
    EXPECT_EQ('m', text[254]);

    // A text of 255 characters still fits and goes without terminator.
    std::string prefix =
        format(128, march3(), "ZARN-Controller", 812, Log::Error, "HW", 5, "%s", "");
    // The empty message above gives the length of the header alone, so header and filler together
    // come to exactly 255.
    std::string exact(255 - prefix.size(), 'e');
    EXPECT_EQ(255u, format(128, march3(), "ZARN-Controller", 812, Log::Error, "HW", 5, "%s",
                           exact.c_str())
                        .size());
}

class SystemLogTest : public ::testing::Test
{
protected:
    SystemLogTest() : reader_(bxr::SystemRoot::resolve("/run/test-log"))
    {
        // EXPECT and not ASSERT, since ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_EQ(socket_.connect(reader_.path().c_str()), 0);
    }
    ~SystemLogTest() override { SystemLog::setMinimalLogLevel(Log::Debug); }

    // Declared before socket_, so it is built first and outlives the socket that is connected to
    // it.
    DatagramReader reader_;
    SyslogSocket socket_;
};

TEST_F(SystemLogTest, SendsOneDatagramPerMessage)
{
    SystemLog log(&socket_, "ZARN-Controller", SystemLog::kFacilityLocal0);
    log.log(Log::Error, "HW", 5, "I2C failed");
    std::string datagram = reader_.receive();
    // The time is the real one here, so only its shape is matched; a day below 10 starts with a
    // blank, hence [ 1-3].
    std::regex expected(
        "<131>[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} ZARN-Controller\\[" +
        std::to_string(getpid()) + "\\]: 3;HW;0x00000005;I2C failed");
    EXPECT_TRUE(std::regex_match(datagram, expected)) << datagram;
    EXPECT_TRUE(reader_.nothingArrives());
}

TEST_F(SystemLogTest, ALongMessageIsOneDatagramOf256Bytes)
{
    SystemLog log(&socket_, "ZARN-Controller", SystemLog::kFacilityLocal0);
    log.log(Log::Error, "HW", 5, "%s", std::string(300, 'x').c_str());
    std::string datagram = reader_.receive();
    ASSERT_EQ(256u, datagram.size());
    EXPECT_EQ('\0', datagram.back());
}

TEST_F(SystemLogTest, MessagesBelowTheMinimalLevelAreDropped)
{
    SystemLog log(&socket_, "n", SystemLog::kFacilityLocal0);
    SystemLog::setMinimalLogLevel(Log::Warning);
    EXPECT_EQ(Log::Warning, SystemLog::getMinimalLogLevel());
    for (int level = Log::Debug; level <= Log::Fatal; ++level) {
        log.log(static_cast<Log::Level>(level), "T", 0, "level %d", level);
    }
    std::string got;
    // An empty string from receive() ends the loop, so a level wrongly sent or dropped shows up in
    // the joined text.
    for (std::string d = reader_.receive(200); !d.empty(); d = reader_.receive(200)) {
        // Cuts off priority, date and name at the first ": "; the colons within the time have no
        // blank after them.
        got += d.substr(d.find(": ") + 2) + "|";
    }
    EXPECT_EQ("2;T;0x00000000;level 2|3;T;0x00000000;level 3|4;T;0x00000000;level 4|", got);
}

TEST_F(SystemLogTest, TheStdoutFlagPrintsAColouredLineInsteadOfADatagram)
{
    SystemLog log(&socket_, "ZARN-Controller", SystemLog::kFacilityLocal0);
    log.setEnabldLoggingToStdOut(true);
    ::testing::internal::CaptureStdout();
    log.log(Log::Notice, "SW", 0, "started %s", "ok");
    log.log(Log::Debug, "SW", 0x1a, "dbg");
    log.log(Log::Error, "SW", 1, "bad");
    log.log(Log::Fatal, "SW", 2, "dead");
    log.log(Log::Warning, "SW", 3, "careful");
    std::string out = ::testing::internal::GetCapturedStdout();
    // On stdout the level is a word and the code has no 0x, so 0x1a becomes 0000001A. Each line
    // opens with the colour of its level and ends with the reset sequence.
    EXPECT_EQ(
        "\x1b[mZARN-Controller;NOTICE;SW;00000000;started ok\x1b[m\n"
        "\x1b[22;96mZARN-Controller;DEBUG;SW;0000001A;dbg\x1b[m\n"
        "\x1b[22;31mZARN-Controller;ERROR;SW;00000001;bad\x1b[m\n"
        "\x1b[1;31;40mZARN-Controller;FATAL;SW;00000002;dead\x1b[m\n"
        "\x1b[22;33mZARN-Controller;WARNING;SW;00000003;careful\x1b[m\n",
        out);
    EXPECT_TRUE(reader_.nothingArrives());

    // Switching the flag off must bring the datagrams back on the same object.
    log.setEnabldLoggingToStdOut(false);
    log.log(Log::Notice, "SW", 0, "back");
    EXPECT_NE(std::string::npos, reader_.receive().find("1;SW;0x00000000;back"));
}

TEST_F(SystemLogTest, WithoutASocketNothingIsSent)
{
    SystemLog log(nullptr, "n", SystemLog::kFacilityLocal0);
    log.log(Log::Error, "T", 0, "lost");
    EXPECT_TRUE(reader_.nothingArrives());
}

}  // namespace
