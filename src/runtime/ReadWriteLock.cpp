/*
 * Forwards to one pthread read-write lock, returning its error codes unchanged; lock goes through
 * the virtual writeLock, so an override there changes both.
 */
#include "runtime/ReadWriteLock.h"

ReadWriteLock::ReadWriteLock()
{
    pthread_rwlock_init(&lock_, nullptr);
}

ReadWriteLock::~ReadWriteLock()
{
    pthread_rwlock_destroy(&lock_);
}

int ReadWriteLock::lock()
{
    return writeLock();
}

int ReadWriteLock::unlock()
{
    return pthread_rwlock_unlock(&lock_);
}

int ReadWriteLock::readLock()
{
    return pthread_rwlock_rdlock(&lock_);
}

int ReadWriteLock::writeLock()
{
    return pthread_rwlock_wrlock(&lock_);
}
