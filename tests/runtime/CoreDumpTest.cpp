#include "runtime/CoreDump.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

// Lowering a hard limit cannot be undone without privilege, so the change is
// made in a child of its own.
TEST(CoreDumpDeathTest, SetsSoftAndHardLimit)
{
    EXPECT_EXIT(
        {
            rlimit core{};
            getrlimit(RLIMIT_CORE, &core);
            // Without privilege the hard limit can only go down.
            const rlim_t limit = core.rlim_max < 4096 ? core.rlim_max : 4096;
            const bool set = CoreDump::enable(limit) == 0 && getrlimit(RLIMIT_CORE, &core) == 0 &&
                             core.rlim_cur == limit && core.rlim_max == limit;
            std::exit(set ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
