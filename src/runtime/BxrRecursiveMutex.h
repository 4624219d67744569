#pragma once

#include <pthread.h>

namespace bxr {

// Recursive, with priority inheritance. Results are POSIX numbers.
class RecursiveMutex
{
public:
    RecursiveMutex();
    ~RecursiveMutex();
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    int lock();
    int unlock();

private:
    pthread_mutex_t mutex_;
};

}  // namespace bxr
