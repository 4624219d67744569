#pragma once

#include "support/WaitTimeout.h"

#include <algorithm>
#include <chrono>
#include <thread>

// Checks the condition until it holds; false when the deadline passed first.
// Tests wait on what they expect, never for a fixed time. The checks come
// quickly at first and then every 16 ms, so that a costly check (a file
// read, a connection) does not load the machine while it waits.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout = kWaitTimeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::chrono::milliseconds pause{1};
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return condition();
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(16));
    }
    return true;
}
