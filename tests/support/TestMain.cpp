// Test entry point shared by every test program.
//
// The daemon blocks the coordinator's wake-up signals on the start-up thread
// before any other thread exists, so that only the coordinator's signal
// descriptors receive them. Tests must start from the same mask, or a stray
// signal 39/40 kills the test process.
#include "runtime/ErrorCode.h"
#include "runtime/LockCheck.h"
#include "runtime/LogPool.h"
#include "runtime/SystemRoot.h"
#include "support/OwnedFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
constexpr int kRequestQueuedSignal = 39;
constexpr int kResponseReadySignal = 40;
// The sandbox of the test program that started this one (a death test's
// re-executed child, a test's helper run of its own program): this one's
// goes inside it and leaves with it, however this one ends.
constexpr const char* kParentSandbox = "ZARN_TEST_PARENT_SANDBOX";

std::string makeSandbox()
{
    const char* parent = std::getenv(kParentSandbox);
    std::error_code error;
    if (parent != nullptr && parent[0] == '/' && std::filesystem::is_directory(parent, error)) {
        std::string pattern = std::string(parent) + "/child-XXXXXX";
        return mkdtemp(&pattern[0]) != nullptr ? pattern : "";
    }
    return makeOwnedFolder("/tmp/zarn-test-XXXXXX");
}
}  // namespace

int main(int argc, char** argv)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, kRequestQueuedSignal);
    sigaddset(&set, kResponseReadySignal);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signal(SIGPIPE, SIG_IGN);

    // No test may reach the host's /dev, /proc, /etc or programs: every
    // system path resolves under a sandbox of this process unless a test
    // sets its own.
    const std::string made = makeSandbox();
    if (made.empty()) {
        perror("mkdtemp");
        return 1;
    }
    const char* sandbox = made.c_str();
    setenv(kParentSandbox, sandbox, 1);
    bxr::SystemRoot::set(sandbox);
    // The log pool connects once, to "/dev/log" of the root at its first
    // use: the sandbox's, where the tests' log readers listen, whatever root
    // a test sets later in the same process.
    LogPool::getInstance();
    // Nor the machine's D-Bus, through which avahi would publish: the system
    // bus is one of the sandbox's, missing unless a test starts it there
    // (MdnsNetwork on "<sandbox>/mdns"). Set once: libdbus reads it once.
    const std::string bus = std::string("unix:path=") + sandbox + "/mdns/bus";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1);

    // What the daemon's optimised build does not check, every test does: an
    // error result that nobody looked at stops the test, and so does a lock
    // that a comment says is held but is not.
    ErrorCode::setGlobalCheckingLevel(ErrorCode::CheckUnhandled);
    LockCheck::setEnabled(true);

    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork; "threadsafe" re-executes the binary so that threads
    // started by earlier tests do not deadlock the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(sandbox, ignored);
    return result;
}
