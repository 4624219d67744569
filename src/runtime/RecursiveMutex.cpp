#include "runtime/RecursiveMutex.h"

RecursiveMutex::RecursiveMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

RecursiveMutex::~RecursiveMutex()
{
    pthread_mutex_destroy(&mutex_);
}

int RecursiveMutex::lock()
{
    const int result = pthread_mutex_lock(&mutex_);
    if (result == 0) {
        if (depth_++ == 0) {
            owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        }
    }
    return result;
}

int RecursiveMutex::unlock()
{
    // The last unlock clears the owner before the release, so the next
    // owner never sees this thread.
    if (isHeldByCurrentThread() && --depth_ == 0) {
        owner_.store(std::thread::id(), std::memory_order_relaxed);
    }
    return pthread_mutex_unlock(&mutex_);
}

bool RecursiveMutex::isHeldByCurrentThread() const
{
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}
