#pragma once

#include "runtime/Lock.h"

// Holds any Lock for one scope, through its virtual slots (a ReadWriteLock
// is therefore write-locked).
class LockGuard
{
public:
    explicit LockGuard(Lock* lock) : lock_(lock) { lock_->lock(); }
    explicit LockGuard(Lock& lock) : LockGuard(&lock) {}
    ~LockGuard() { lock_->unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    Lock* lock_;
};
