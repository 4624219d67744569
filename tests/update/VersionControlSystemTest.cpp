/*
 * Reads version control ids from a type text and a hexadecimal value text and compares both parts
 * of the result with a table. The type only chooses between Subversion, matched in either case,
 * and a git hash for the other names tried; a bad value alone turns the result into none with
 * value 0.
 */
#include "update/VersionControlSystem.h"

#include <gtest/gtest.h>

namespace {

struct VcsCase
{
    const char* type;
    const char* value;
    VersionControlSystem::Type expectedType;
    uint64_t expectedValue;
};

TEST(VersionControlSystemTest, ReadsTypeAndHexadecimalValue)
{
    // Leading zeros do not count towards the 64 bits: three zeros and sixteen f still give
    // UINT64_MAX, while a 1 before sixteen f does not fit.
    const VcsCase cases[] = {
        {"SVN_REVISION", "1f", VersionControlSystem::svnRevision, 0x1f},
        {"svn_revision", "10", VersionControlSystem::svnRevision, 0x10},
        {"GIT_HASH", "5a3f", VersionControlSystem::gitHash, 0x5a3f},
        {"ARTIFACTORY", "ABCDEF", VersionControlSystem::gitHash, 0xabcdef},
        {"whatever", "0", VersionControlSystem::gitHash, 0},
        {"GIT_HASH", "ffffffffffffffff", VersionControlSystem::gitHash, UINT64_MAX},
        {"GIT_HASH", "000ffffffffffffffff", VersionControlSystem::gitHash, UINT64_MAX},
        // Not a number of at most 64 bits: no id.
        {"GIT_HASH", "1ffffffffffffffff", VersionControlSystem::none, 0},
        {"GIT_HASH", "5a3g", VersionControlSystem::none, 0},
        {"GIT_HASH", "", VersionControlSystem::none, 0},
        {"GIT_HASH", " 5a3f", VersionControlSystem::none, 0},
        {"SVN_REVISION", "-1", VersionControlSystem::none, 0},
    };
    for (const VcsCase& c : cases) {
        const VersionControlSystem vcs = VersionControlSystem::createFromString(c.type, c.value);
        EXPECT_EQ(c.expectedType, vcs.getType()) << c.type << " " << c.value;
        EXPECT_EQ(c.expectedValue, vcs.getValue()) << c.type << " " << c.value;
    }
}

}  // namespace
