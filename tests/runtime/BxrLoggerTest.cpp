/*
 * Checks what a bxr::Log::Logger sends by reading the datagrams at /dev/log under the system root.
 * The fixture binds its reader before a test body creates a logger, so the socket exists when the
 * first line is sent. Each payload reads level;tag;code;text, and the logger's log is also found
 * in LogPool under its name. Termination is tested in child processes, since it raises SIGABRT.
 */
#include "runtime/BxrLogger.h"

#include "DatagramReader.h"
#include "runtime/LogPool.h"
#include "runtime/String.h"
#include "runtime/SystemRoot.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>
#include <string>

namespace {

class BxrLoggerTest : public ::testing::Test
{
protected:
    // The part of a datagram after "name[pid]: ".
    std::string next()
    {
        std::string d = reader_.receive();
        size_t start = d.find("]: ");
        // Cuts after the first "]: ", which closes the process id. A time-out gives an empty
        // string and so "<nothing>", which makes a missing datagram visible in the failure text.
        return start == std::string::npos ? "<nothing>" : d.substr(start + 3);
    }

    DatagramReader reader_{bxr::SystemRoot::resolve("/dev/log")};
};

TEST_F(BxrLoggerTest, LogsWithItsNameAsTagAndCodeZero)
{
    bxr::Log::Logger logger("Blueriver");
    logger.debug("d %s %d", "x", 1);
    logger.notice("n %d", 2);
    logger.error("e");
    EXPECT_EQ("0;Blueriver;0x00000000;d x 1", next());
    EXPECT_EQ("1;Blueriver;0x00000000;n 2", next());
    EXPECT_EQ("3;Blueriver;0x00000000;e", next());
    EXPECT_NE(nullptr, LogPool::getInstance()->findStoredLog("Blueriver"));
}

TEST_F(BxrLoggerTest, StringObjectsPrintAsTheirText)
{
    bxr::Log::Logger logger("L");
    // A class object can't be read by %s as it is, so the logger has to turn both string types
    // into character pointers before formatting.
    logger.error("%s", std::string("std text"));
    logger.error("%s and %s", String("own text"), "plain");
    logger.error("%s %d %s", "a", 3, std::string("b"));
    logger.error("flag %d", true);
    EXPECT_EQ("3;L;0x00000000;std text", next());
    EXPECT_EQ("3;L;0x00000000;own text and plain", next());
    EXPECT_EQ("3;L;0x00000000;a 3 b", next());
    EXPECT_EQ("3;L;0x00000000;flag 1", next());
}

TEST_F(BxrLoggerTest, ATextWithoutArgumentsIsPrintedAsItIs)
{
    bxr::Log::Logger logger("L");
    // Without arguments the text isn't used as a format, so %s and %n can't read or write through
    // arguments that don't exist. With an argument it is a format again, and "%d%%" with 100 gives
    // "100%".
    logger.notice("100% sure of %s%n");
    EXPECT_EQ("1;L;0x00000000;100% sure of %s%n", next());
    logger.notice("%d%%", 100);
    EXPECT_EQ("1;L;0x00000000;100%", next());
}

TEST_F(BxrLoggerTest, KeepsItsNameWhenTheCallerPassedATemporary)
{
    std::string name = "Temporary";
    bxr::Log::Logger logger(name.c_str());
    // The source text changes after construction; a logger that had kept only the pointer would no
    // longer print "Temporary".
    name.assign("Overwritten");
    logger.notice("x");
    EXPECT_EQ("1;Temporary;0x00000000;x", next());
}

TEST_F(BxrLoggerTest, TerminateIfFalseDoesNothing)
{
    bxr::Log::Logger logger("L");
    logger.terminateIf(false, "not now");
    EXPECT_TRUE(reader_.nothingArrives());
}

TEST(BxrLoggerDeathTest, TerminateLogsThenAborts)
{
    bxr::Log::Logger logger("L");
    // The empty pattern matches any output, so these two lines check only that the process dies by
    // SIGABRT.
    EXPECT_EXIT(logger.terminate("fatal %s", "end"), ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(logger.terminateIf(true, "fatal"), ::testing::KilledBySignal(SIGABRT), "");
}

TEST(BxrLoggerDeathTest, TerminateLogsBeforeItAborts)
{
    bxr::Log::Logger logger("Dying");
    // The child's datagrams would go to a sandbox of its own; its line on
    // standard error is what the death test can see.
    auto lastWords = [&logger] {
        // A death test matches against standard error only, so standard output is redirected there
        // before logging to it is switched on. This runs inside the child and leaves the parent's
        // descriptors alone.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        LogPool::getInstance()->findStoredLog("Dying")->setEnabldLoggingToStdOut(true);
        logger.terminate("last words %d", 9);
    };
    EXPECT_EXIT(lastWords(), ::testing::KilledBySignal(SIGABRT),
                "Dying;ERROR;Dying;00000000;last words 9");
}

}  // namespace
