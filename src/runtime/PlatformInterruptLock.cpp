#include "runtime/PlatformInterruptLock.h"

#include "runtime/OsSystem.h"

namespace Os {
namespace Platform {

PlatformInterruptLock::PlatformInterruptLock()
{
    pthread_mutexattr_t attributes;
    bool ok = pthread_mutexattr_init(&attributes) == 0;
    ok = ok && pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0;
    ok = ok && pthread_mutex_init(&mutex_, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    System::verify(ok, "Virtual interrupt lock initialization error");
}

PlatformInterruptLock::~PlatformInterruptLock()
{
    System::verify(pthread_mutex_destroy(&mutex_) == 0, "Virtual interrupt lock destroy error");
}

// The holder may lock again without blocking; other threads stay out until it has unlocked as
// often.
void PlatformInterruptLock::lock()
{
    System::verify(pthread_mutex_lock(&mutex_) == 0, "Virtual interrupt lock lock error");
}

void PlatformInterruptLock::unlock()
{
    // A recursive mutex refuses a thread that does not hold it, so a stray unlock ends the
    // process.
    System::verify(pthread_mutex_unlock(&mutex_) == 0, "Virtual interrupt lock unlock error");
}

}  // namespace Platform
}  // namespace Os
