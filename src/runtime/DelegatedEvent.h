#pragma once

#include "runtime/Delegates.h"
#include "runtime/LockGuard.h"
#include "runtime/RecursiveMutex.h"

template <typename Signature>
class DelegatedEvent;

// The public event of a class: subscribers add a member function of theirs,
//   event.addDelegate<Listener, &Listener::onChange>(this);
// and are called, in order of adding, on the thread that fires it.
//
// One recursive mutex serialises adding, removing and firing across threads.
// Handlers run with it held, so a handler may fire the event again or change
// its subscriptions on the same thread; any other lock a handler takes comes
// after this one. Subscribers are not owned: one that dies before the event
// removes itself first.
template <typename... Args>
class DelegatedEvent<void(Args...)>
{
    using Delegate = Delegates::delegate<void(Args...)>;

public:
    DelegatedEvent() = default;
    DelegatedEvent(const DelegatedEvent&) = delete;
    DelegatedEvent& operator=(const DelegatedEvent&) = delete;

    template <class T, void (T::*TMethod)(Args...)>
    void addDelegate(T* subscriber)
    {
        LockGuard guard(mutex_);
        delegate_ += Delegate::template create<T, TMethod>(subscriber);
    }

    template <class T, void (T::*TMethod)(Args...)>
    void removeDelegate(T* subscriber)
    {
        LockGuard guard(mutex_);
        delegate_ -= Delegate::template create<T, TMethod>(subscriber);
    }

    void operator()(Args... args) const
    {
        LockGuard guard(mutex_);
        delegate_(args...);
    }

private:
    // Declared first: destroyed after the subscriber list.
    mutable RecursiveMutex mutex_;
    Delegates::multicast_delegate<void(Args...)> delegate_;
};
