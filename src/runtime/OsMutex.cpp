/*
 * Builds the driver mutex on a recursive pthread mutex; a failure in any call but tryLock stops
 * the process through System::verify.
 */
#include "runtime/OsMutex.h"

#include "runtime/OsSystem.h"

namespace Os {

Mutex::Mutex()
{
    pthread_mutexattr_t attributes;
    bool ok = pthread_mutexattr_init(&attributes) == 0;
    ok = ok && pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0;
    ok = ok && pthread_mutex_init(&mutex_, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    System::verify(ok, "Mutex initialization error");
}

Mutex::~Mutex()
{
    System::verify(pthread_mutex_destroy(&mutex_) == 0, "Mutex destroy error");
}

void Mutex::lock()
{
    System::verify(pthread_mutex_lock(&mutex_) == 0, "Mutex lock error");
}

void Mutex::unlock()
{
    System::verify(pthread_mutex_unlock(&mutex_) == 0, "Mutex unlock error");
}

bool Mutex::tryLock()
{
    // False covers every failure, so a mutex busy in another thread is no error here. Each true
    // needs its own unlock.
    return pthread_mutex_trylock(&mutex_) == 0;
}

}  // namespace Os
