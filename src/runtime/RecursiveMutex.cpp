#include "runtime/RecursiveMutex.h"

#include "runtime/LockCheck.h"

#include <cerrno>

// A plain mutex under an owner and a depth of our own: locking again is
// then a count on the owner's side, not a second trip into the mutex (the
// tree's locks nest: a node's, then its property's, which a value read
// takes twice).
RecursiveMutex::RecursiveMutex(LockPlace place) : place_(place)
{
    pthread_mutex_init(&mutex_, nullptr);
}

RecursiveMutex::~RecursiveMutex()
{
    pthread_mutex_destroy(&mutex_);
}

int RecursiveMutex::lock()
{
    const std::thread::id self = std::this_thread::get_id();
    // Only this thread ever stores its own id, so a match cannot be stale.
    if (owner_.load(std::memory_order_relaxed) == self) {
        ++depth_;
        return 0;
    }
    LockCheck::willTake(place_);
    const int result = pthread_mutex_lock(&mutex_);
    if (result == 0) {
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
        LockCheck::taken(place_, this);
    }
    return result;
}

int RecursiveMutex::unlock()
{
    // As a recursive POSIX mutex answers a thread that does not hold it.
    if (!isHeldByCurrentThread()) {
        return EPERM;
    }
    if (--depth_ > 0) {
        return 0;
    }
    // The owner is cleared before the release, so the next owner never
    // sees this thread.
    LockCheck::released(place_, this);
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    return pthread_mutex_unlock(&mutex_);
}

bool RecursiveMutex::isHeldByCurrentThread() const
{
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}
