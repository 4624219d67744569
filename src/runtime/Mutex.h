#pragma once

#include "runtime/Lock.h"
#include "runtime/LockPlace.h"

#include <pthread.h>

#include <atomic>
#include <thread>

// Non-recursive: a second lock() by the owner blocks for good. It knows its
// owner, so code can assert that a lock its caller must hold is held. One
// made with a place in the lock orders is checked against them (LockCheck).
class Mutex : public Lock
{
public:
    explicit Mutex(LockPlace place = LockPlace::none);
    // Spinning: a thread that finds it locked tries again for a while
    // before it sleeps, for a lock held for a few instructions by threads
    // on other CPUs, whose sleep and wake-up would cost more than the wait.
    struct Spinning
    {
    };
    explicit Mutex(Spinning, LockPlace place = LockPlace::none);
    ~Mutex() override;

    int lock() override;
    int unlock() override;

    // Exact for the calling thread: only it sets or clears its own id.
    bool isHeldByCurrentThread() const;

private:
    pthread_mutex_t mutex_;
    std::atomic<std::thread::id> owner_{};
    const LockPlace place_;
};
