#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// Runs an acquiring call on another thread, so a test can see whether a
// lock is still held without deadlocking itself.
class LockProbe
{
public:
    explicit LockProbe(std::function<void()> acquire)
        : thread_([this, acquire] {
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
        const auto end = std::chrono::steady_clock::now() + window;
        while (!acquired_ && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return acquired_;
    }

    void join() { thread_.join(); }

private:
    std::atomic<bool> acquired_{false};
    std::thread thread_;
};
