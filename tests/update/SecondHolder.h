#pragma once

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// A resource handed out one holder at a time: a second acquire, on a thread
// of its own, gets nothing while the first handle lives and gets it once
// that handle is dropped.
template <typename Handle, typename Acquire>
void expectSecondHolderWaits(Handle& first, Acquire acquire)
{
    std::atomic<bool> got{false};
    std::thread second([&] {
        auto handle = acquire();
        got = true;
    });
    // Looks over 50 ms for a hand-over while the first handle lives, which
    // must not come.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load());
    first.reset();
    EXPECT_TRUE(waitUntil([&] { return got.load(); }));
    second.join();
}
