/*
 * Checks that a signal chosen in the mask can be read as a record from a file descriptor. The
 * signal is added first, then the file is opened and read.
 */
#include "runtime/SignalFile.h"

#include <gtest/gtest.h>

#include <pthread.h>

namespace {

// The test main blocks 39 and 40 in every thread, as the daemon does.
constexpr int kBlockedSignal = 39;

TEST(SignalFile, DeliversABlockedSignalAsARecord)
{
    SignalFile file;
    EXPECT_EQ(sigismember(file.getMask(), kBlockedSignal), 0);
    EXPECT_EQ(file.setSignals(kBlockedSignal), 0);
    EXPECT_EQ(sigismember(file.getMask(), kBlockedSignal), 1);
    ASSERT_EQ(file.open(), 0);

    sigval value{};
    value.sival_int = 42;
    // The signal is blocked in this thread, so it stays pending until the read takes it, together
    // with its value 42.
    ASSERT_EQ(pthread_sigqueue(pthread_self(), kBlockedSignal, value), 0);
    signalfd_siginfo info{};
    ASSERT_EQ(file.read(&info), static_cast<int>(sizeof(info)));
    EXPECT_EQ(info.ssi_signo, static_cast<uint32_t>(kBlockedSignal));
    EXPECT_EQ(info.ssi_int, 42);
}

TEST(SignalFile, MaskCanBeClearedAndBadSignalsRefused)
{
    SignalFile file;
    ASSERT_EQ(file.setSignals(kBlockedSignal), 0);
    file.clearSignalMask();
    EXPECT_EQ(sigismember(file.getMask(), kBlockedSignal), 0);
    // 1000 is no valid signal number.
    EXPECT_EQ(file.setSignals(1000), -1);
    signalfd_siginfo info{};
    // This file was never opened, so the read fails at once.
    EXPECT_EQ(file.read(&info), -1);
}

}  // namespace
