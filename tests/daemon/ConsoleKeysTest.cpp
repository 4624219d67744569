#include "daemon/ApplicationCommon.h"
#include "support/WaitTimeout.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A terminal of the test's own: the keys are typed on the master side and
// read from the slave, as the daemon reads its console.
class ConsoleKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        console_ = fdopen(slave_, "r");
        ASSERT_NE(console_, nullptr);
        ASSERT_EQ(tcgetattr(slave_, &before_), 0);
        flagsBefore_ = fcntl(slave_, F_GETFL, 0);
    }
    void TearDown() override
    {
        fclose(console_);
        close(master_);
    }
    void type(const char* keys)
    {
        ASSERT_EQ(write(master_, keys, strlen(keys)), static_cast<ssize_t>(strlen(keys)));
    }
    // In canonical mode a key becomes readable with its line; wait until the
    // terminal has passed it on.
    bool waitReadable()
    {
        pollfd p{slave_, POLLIN, 0};
        return poll(&p, 1, kTestWaitMs) == 1;
    }
    void expectTerminalUnchanged()
    {
        termios after;
        ASSERT_EQ(tcgetattr(slave_, &after), 0);
        EXPECT_EQ(after.c_lflag, before_.c_lflag);
        EXPECT_EQ(fcntl(slave_, F_GETFL, 0), flagsBefore_);
    }

    int master_ = -1;
    int slave_ = -1;
    FILE* console_ = nullptr;
    termios before_;
    int flagsBefore_ = 0;
};

TEST_F(ConsoleKeysTest, NoKeyDoesNotBlock)
{
    EXPECT_FALSE(ApplicationCommon::_kbhit(console_));
    expectTerminalUnchanged();
    // Nothing waiting left no error behind: a later key is still seen.
    type("t\n");
    ASSERT_TRUE(waitReadable());
    EXPECT_TRUE(ApplicationCommon::_kbhit(console_));
}

TEST_F(ConsoleKeysTest, AWaitingKeyIsReportedAndThenReadItself)
{
    type("q\n");
    ASSERT_TRUE(waitReadable());
    EXPECT_TRUE(ApplicationCommon::_kbhit(console_));
    EXPECT_TRUE(ApplicationCommon::_kbhit(console_));  // not consumed
    EXPECT_EQ(ApplicationCommon::_getch(console_), 'q');
    EXPECT_EQ(ApplicationCommon::_getch(console_), '\n');
    EXPECT_FALSE(ApplicationCommon::_kbhit(console_));
    expectTerminalUnchanged();
}

TEST(ConsoleKeysEndTest, TheEndOfInputIsNoKey)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[1]);
    FILE* in = fdopen(pipeEnds[0], "r");
    EXPECT_FALSE(ApplicationCommon::_kbhit(in));
    EXPECT_FALSE(ApplicationCommon::_kbhit(in));
    fclose(in);
}

}  // namespace
