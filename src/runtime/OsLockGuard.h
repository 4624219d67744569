#pragma once

namespace Os {

// Holds anything with lock()/unlock() for one scope: an Os::Lock, or a bus
// or device whose lock takes the bus.
template <typename Lockable>
class LockGuard
{
public:
    explicit LockGuard(Lockable* lockable) : lockable_(lockable) { lockable_->lock(); }
    explicit LockGuard(Lockable& lockable) : LockGuard(&lockable) {}
    ~LockGuard() { lockable_->unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    Lockable* lockable_;
};

}  // namespace Os
