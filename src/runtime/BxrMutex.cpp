/*
 * Wraps a pthread mutex whose attributes are fixed at construction; lock and unlock hand the
 * pthread result straight back, the only sign of a failure.
 */
#include "runtime/BxrMutex.h"

namespace bxr {

Mutex::Mutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&mutex_);
}

int Mutex::lock()
{
    return pthread_mutex_lock(&mutex_);
}

int Mutex::unlock()
{
    return pthread_mutex_unlock(&mutex_);
}

}  // namespace bxr
