#pragma once

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

// How long an end-to-end test waits for the daemon, a board, the panel or
// the chassis to do what it expects. A loaded 2-core machine stretches a
// board's start to many seconds, and under AddressSanitizer beside a dozen
// other shards a panel took over a minute to connect, so the wait is long;
// a passing test never sits it out.
constexpr int kEventPatienceMs = 180000;

// Reads the value until it satisfies `done`. On a missed deadline the result
// says what was awaited and what was read last, so the failure report shows
// how far the daemon got:
//   EXPECT_TRUE(awaitValue("IB1 Operational", readStatus, isOperational));
template <typename Read, typename Done>
::testing::AssertionResult awaitValue(const std::string& what, Read read, Done done,
                                      int timeoutMs = kEventPatienceMs)
{
    decltype(read()) last{};
    const bool reached = waitUntil(
        [&] {
            last = read();
            return done(last);
        },
        std::chrono::milliseconds(timeoutMs));
    if (reached) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "waited " << timeoutMs << " ms for " << what
                                         << "; last saw " << ::testing::PrintToString(last);
}

// Until the condition holds; the failure names what was awaited.
template <typename Condition>
::testing::AssertionResult awaitCondition(const std::string& what, Condition condition,
                                          int timeoutMs = kEventPatienceMs)
{
    if (waitUntil(condition, std::chrono::milliseconds(timeoutMs))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "waited " << timeoutMs << " ms for " << what;
}

// Until the count reaches `wanted`; the failure gives the count reached.
template <typename Count>
::testing::AssertionResult awaitCount(const std::string& what, Count count, size_t wanted,
                                      int timeoutMs = kEventPatienceMs)
{
    return awaitValue(
        std::to_string(wanted) + " of " + what, [&] { return static_cast<size_t>(count()); },
        [&](size_t seen) { return seen >= wanted; }, timeoutMs);
}
