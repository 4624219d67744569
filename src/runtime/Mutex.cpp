/*
 * Wraps a pthread mutex and records its owning thread, so that LockCheck can ask whether the
 * caller holds it. lock announces the place before it waits and records the owner and the place
 * once it has the mutex; unlock takes both records back before it releases.
 */
#include "runtime/Mutex.h"

#include "runtime/LockCheck.h"

Mutex::Mutex(LockPlace place) : place_(place)
{
    pthread_mutex_init(&mutex_, nullptr);
}

Mutex::Mutex(Spinning, LockPlace place) : place_(place)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
#ifdef PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP
    // The adaptive type is a glibc extension that spins briefly before it sleeps; without it the
    // attributes keep the default type.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
#endif
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&mutex_);
}

int Mutex::lock()
{
    LockCheck::willTake(place_);
    const int result = pthread_mutex_lock(&mutex_);
    if (result == 0) {
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        LockCheck::taken(place_, this);
    }
    return result;
}

int Mutex::unlock()
{
    // Cleared before the release, so the next owner never sees this thread.
    if (isHeldByCurrentThread()) {
        LockCheck::released(place_, this);
        owner_.store(std::thread::id(), std::memory_order_relaxed);
    }
    return pthread_mutex_unlock(&mutex_);
}

// Relaxed order is enough: a thread's id is stored only by that thread itself, so a stale value
// read here cannot match another thread by mistake.
bool Mutex::isHeldByCurrentThread() const
{
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}
