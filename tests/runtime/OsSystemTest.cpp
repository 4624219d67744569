/*
 * Checks that a failed verify and a call of error both end the process with their message, and
 * that sleep lasts long enough.
 */
#include <gtest/gtest.h>

#include "runtime/OsDuration.h"
#include "runtime/OsSystem.h"
#include "runtime/OsTime.h"

namespace {

TEST(OsSystemDeathTest, AssertStopsWithTheFatalMessage)
{
    // The anchors demand that stderr holds this one line and nothing else.
    EXPECT_DEATH(Os::System::verify(false, "Mutex lock error"),
                 "^FATAL ERROR: Mutex lock error\n$");
    EXPECT_DEATH(Os::System::error("ErrorCode not checked"),
                 "^FATAL ERROR: ErrorCode not checked\n$");
}

TEST(OsSystem, SleepLastsAtLeastTheSpan)
{
    const Os::Time start = Os::Time::now();
    // The sleep under test.
    Os::System::sleep(Os::Duration::inMs(50));
    EXPECT_FALSE(Os::Time::now() < start + Os::Duration::inMs(50));
    Os::System::yield();
}

}  // namespace
