/*
 * Tells apart three results of NetworkNamespace::tryEnter: a missing file is notOpened, a plain
 * file is refused and a real namespace is entered. Comparing threadNetwork before and after shows
 * whether the thread has moved.
 */
#include "runtime/NetworkNamespace.h"

#include "support/TemporaryDirectory.h"
#include "support/TestNetworkNamespace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace {

// Each case on a thread of its own: an entered namespace is never left.
TEST(NetworkNamespaceTest, TellsAMissingFileFromOneThatCannotBeEntered)
{
    TestNetworkNamespace other;
    ASSERT_TRUE(other.isReady());
    TemporaryDirectory directory;
    const std::string plain = directory.file("plain");
    std::ofstream(plain) << "no namespace\n";

    runOnOwnThread([&] {
        const std::string start = threadNetwork();
        EXPECT_EQ(NetworkNamespace::tryEnter(directory.file("missing").c_str()),
                  NetworkNamespace::Entry::notOpened);
        // Has to be checked before the next tryEnter, which may overwrite errno.
        EXPECT_EQ(errno, ENOENT);
        EXPECT_EQ(NetworkNamespace::tryEnter(plain.c_str()), NetworkNamespace::Entry::refused);
        EXPECT_EQ(NetworkNamespace::enter(plain.c_str()), -1);
        // Neither the failed open nor the two refusals may have moved the thread.
        EXPECT_EQ(threadNetwork(), start);
    });
    runOnOwnThread([&] {
        const std::string start = threadNetwork();
        EXPECT_EQ(NetworkNamespace::tryEnter(other.getPath()), NetworkNamespace::Entry::entered);
        EXPECT_NE(threadNetwork(), start);
    });
}

}  // namespace
