#pragma once

#include "runtime/Lock.h"
#include "runtime/LockPlace.h"

#include <pthread.h>

#include <atomic>
#include <thread>

// The owner may lock again and must unlock as often. It knows its owner, so
// code can assert that a lock its caller must hold is held. One made with a
// place in the lock orders is checked against them when first taken
// (LockCheck); taking it again is no wait, so it is not checked again.
class RecursiveMutex : public Lock
{
public:
    explicit RecursiveMutex(LockPlace place = LockPlace::none);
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
    const LockPlace place_;
};
