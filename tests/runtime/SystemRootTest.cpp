/*
 * Checks how SystemRoot::resolve() puts absolute paths under the current root, a process-wide
 * setting that is restored afterwards.
 */
#include "runtime/SystemRoot.h"

#include <gtest/gtest.h>

namespace {

struct RootRestorer
{
    std::string saved = bxr::SystemRoot::get();
    ~RootRestorer() { bxr::SystemRoot::set(saved); }
};

TEST(SystemRoot, ResolvesUnderTheSandbox)
{
    RootRestorer restore;
    struct Case
    {
        const char* root;
        const char* path;
        const char* expected;
    } cases[] = {
        {"/", "/dev/log", "/dev/log"},
        {"/tmp/box", "/dev/log", "/tmp/box/dev/log"},
        {"/tmp/box/", "/etc/network.conf", "/tmp/box/etc/network.conf"},
        {"/tmp/box", "relative/file", "relative/file"},
        {"", "/proc/cmdline", "/proc/cmdline"},
    };
    // A root of "/" or "" leaves the path alone, a trailing slash is not doubled, and a relative
    // path is returned unchanged.
    for (const Case& c : cases) {
        bxr::SystemRoot::set(c.root);
        EXPECT_EQ(bxr::SystemRoot::resolve(c.path), c.expected) << c.root << " " << c.path;
    }
}

}  // namespace
