/*
 * Declares a lock that many readers or one writer can hold, with a scope guard for each kind. Both
 * guards release through the same unlock.
 */
#pragma once

#include "runtime/Lock.h"

#include <pthread.h>

// lock() is the write lock, so a plain LockGuard excludes readers too.
// unlock() releases either kind.
class ReadWriteLock : public Lock
{
public:
    class ReadLockGuard;
    class WriteLockGuard;

    ReadWriteLock();
    ~ReadWriteLock() override;

    int lock() override;
    int unlock() override;
    virtual int readLock();
    virtual int writeLock();

private:
    pthread_rwlock_t lock_;
};

// Shares the lock with other readers and keeps writers out for one scope. The lock is not owned
// and must outlive the guard.
class ReadWriteLock::ReadLockGuard
{
public:
    explicit ReadLockGuard(ReadWriteLock* lock) : lock_(lock) { lock_->readLock(); }
    explicit ReadLockGuard(ReadWriteLock& lock) : ReadLockGuard(&lock) {}
    ~ReadLockGuard() { lock_->unlock(); }
    ReadLockGuard(const ReadLockGuard&) = delete;
    ReadLockGuard& operator=(const ReadLockGuard&) = delete;

private:
    ReadWriteLock* lock_;
};

// Excludes readers and writers for one scope. A thread must give up its read lock first, as a held
// one cannot be upgraded.
class ReadWriteLock::WriteLockGuard
{
public:
    explicit WriteLockGuard(ReadWriteLock* lock) : lock_(lock) { lock_->writeLock(); }
    explicit WriteLockGuard(ReadWriteLock& lock) : WriteLockGuard(&lock) {}
    ~WriteLockGuard() { lock_->unlock(); }
    WriteLockGuard(const WriteLockGuard&) = delete;
    WriteLockGuard& operator=(const WriteLockGuard&) = delete;

private:
    ReadWriteLock* lock_;
};
