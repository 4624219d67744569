#pragma once

#include "runtime/Lock.h"

#include <pthread.h>

#include <atomic>
#include <thread>

// The owner may lock again and must unlock as often. It knows its owner, so
// code can assert that a lock its caller must hold is held.
class RecursiveMutex : public Lock
{
public:
    RecursiveMutex();
    ~RecursiveMutex() override;

    int lock() override;
    int unlock() override;

    // Exact for the calling thread: only it sets or clears its own id.
    bool isHeldByCurrentThread() const;

private:
    pthread_mutex_t mutex_;
    std::atomic<std::thread::id> owner_{};
    // Changed only by the owner while it holds the mutex.
    unsigned int depth_ = 0;
};
