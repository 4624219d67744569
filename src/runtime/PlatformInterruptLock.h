#pragma once

#include "runtime/OsLock.h"

#include <pthread.h>

namespace Os {
namespace Platform {

// Stands in for disabling interrupts, which a Linux process cannot do:
// one recursive mutex shared by everything that would.
class PlatformInterruptLock : public Lock
{
public:
    PlatformInterruptLock();
    ~PlatformInterruptLock() override;

    void lock() override;
    void unlock() override;

private:
    pthread_mutex_t mutex_;
};

}  // namespace Platform
}  // namespace Os
