#pragma once

#include <pthread.h>

namespace bxr {

// Non-recursive, with priority inheritance so that a low-priority holder
// cannot stall a waiting high-priority thread. Results are POSIX numbers.
class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    int lock();
    int unlock();

private:
    pthread_mutex_t mutex_;
};

}  // namespace bxr
