/*
 * Wraps a pthread mutex that the thread holding it may lock again; each successful lock needs its
 * own unlock before another thread can get in.
 */
#include "runtime/BxrRecursiveMutex.h"

namespace bxr {

RecursiveMutex::RecursiveMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

RecursiveMutex::~RecursiveMutex()
{
    pthread_mutex_destroy(&mutex_);
}

int RecursiveMutex::lock()
{
    return pthread_mutex_lock(&mutex_);
}

int RecursiveMutex::unlock()
{
    return pthread_mutex_unlock(&mutex_);
}

}  // namespace bxr
