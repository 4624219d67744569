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

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
constexpr int kRequestQueuedSignal = 39;
constexpr int kResponseReadySignal = 40;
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
    char pattern[] = "/tmp/zarn-test-XXXXXX";
    const char* sandbox = mkdtemp(pattern);
    if (sandbox == nullptr) {
        perror("mkdtemp");
        return 1;
    }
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
