#pragma once

#include "runtime/OsLock.h"

#include <pthread.h>

namespace Os {
namespace Platform {

// The platform's share of Os::Mutex; nothing on Linux.
class PlatformMutex
{
};

}  // namespace Platform

// Recursive, so a driver may call its own locked helpers.
class Mutex : public Lock, protected Platform::PlatformMutex
{
public:
    Mutex();
    ~Mutex() override;

    void lock() override;
    void unlock() override;
    virtual bool tryLock();

private:
    pthread_mutex_t mutex_;
};

}  // namespace Os
