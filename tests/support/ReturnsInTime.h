#pragma once

#include "support/WaitTimeout.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <utility>

// Runs the work on a thread of its own and waits until it returns: for a
// call that would hang were the fault there (a stop that sits out a wait of
// an hour, a deadlock). A thread that hangs cannot be abandoned, so a work
// that does not return in time ends the test program with a failure that
// says what did not return. True otherwise.
inline bool returnsInTime(const char* what, std::function<void()> work,
                          std::chrono::milliseconds timeout = kWaitTimeout)
{
    auto done = std::async(std::launch::async, std::move(work));
    if (done.wait_for(timeout) != std::future_status::ready) {
        std::fflush(stdout);
        std::fprintf(stderr, "FAILED: %s did not return within %lld ms\n", what,
                     static_cast<long long>(timeout.count()));
        std::_Exit(1);
    }
    done.get();
    return true;
}
