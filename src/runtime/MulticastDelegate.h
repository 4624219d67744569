#pragma once

#include "runtime/BxrRecursiveMutex.h"
#include "runtime/Delegate.h"
#include "runtime/InvocationList.h"

#include <mutex>

namespace bxr {

template <typename Signature>
class MulticastDelegate;

// A list of bound member functions behind its own recursive mutex; it is
// itself the lock (std::lock_guard<MulticastDelegate> works), so an owner can
// hold it across a change and the firing that reports it.
//
// Adding, removing and firing take the mutex; handlers run on the firing
// thread with it held and may, on that thread, fire again or change the
// subscriptions. Subscribers are not owned.
template <typename... Args>
class MulticastDelegate<void(Args...)> : public DelegateBase<void(Args...)>, public RecursiveMutex
{
    using Base = DelegateBase<void(Args...)>;

public:
    using StubType = typename Base::StubType;

    MulticastDelegate() = default;
    MulticastDelegate(const MulticastDelegate&) = delete;
    MulticastDelegate& operator=(const MulticastDelegate&) = delete;

    // No duplicate check: a pair added twice is called twice.
    void addDelegate(void* object, StubType stub)
    {
        std::lock_guard<RecursiveMutex> guard(*this);
        invocationList_.append(object, stub);
    }

    // The first equal pair only; an unknown pair changes nothing.
    void removeDelegate(void* object, StubType stub)
    {
        std::lock_guard<RecursiveMutex> guard(*this);
        invocationList_.removeFirst(object, stub);
    }

    template <class T, void (T::*TMethod)(Args...)>
    void addDelegate(T* subscriber)
    {
        addDelegate(subscriber, &Delegate<void(Args...)>::template method_stub<T, TMethod>);
    }

    template <class T, void (T::*TMethod)(Args...)>
    void removeDelegate(T* subscriber)
    {
        removeDelegate(subscriber, &Delegate<void(Args...)>::template method_stub<T, TMethod>);
    }

    void operator()(Args... args)
    {
        std::lock_guard<RecursiveMutex> guard(*this);
        invocationList_.forEach([&](void* object, StubType stub) { stub(object, args...); });
    }

private:
    InvocationList<typename Base::InvocationElement> invocationList_;
};

}  // namespace bxr
