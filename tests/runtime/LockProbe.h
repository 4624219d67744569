#pragma once

#include "support/WaitUntil.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

// Runs an acquiring call on another thread, so a test can see whether a
// lock is still held without deadlocking itself.
class LockProbe
{
public:
    explicit LockProbe(std::function<void()> acquire)
        : thread_([this, acquire = std::move(acquire)] {
              acquire();
              acquired_ = true;
          })
    {}
    ~LockProbe()
    {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    // Whether the call got through within the window; a held lock makes it
    // wait the whole window.
    bool acquiredWithin(std::chrono::milliseconds window)
    {
        return waitUntil([this] { return acquired_.load(); }, window);
    }

    void join() { thread_.join(); }

private:
    std::atomic<bool> acquired_{false};
    std::thread thread_;
};
