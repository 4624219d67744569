#pragma once

// Callbacks bound to a member function of a subscriber through a generated
// stub and an untyped object pointer; the subscriber needs no virtual
// interface. Two subscriptions are the same exactly when they name the same
// object and the same member function. None of these types locks: a
// DelegatedEvent serialises them, used bare the caller does.
#include "runtime/InvocationList.h"

#include <utility>

namespace Delegates {

template <typename Signature>
class delegate_base;

template <typename... Args>
class delegate_base<void(Args...)>
{
public:
    using stub_type = void (*)(void* object, Args...);

    // One bound call. The object is the subscriber; it is never owned.
    struct InvocationElement
    {
        InvocationElement() = default;
        InvocationElement(void* anObject, stub_type aStub) : object(anObject), stub(aStub) {}

        void* object = nullptr;
        stub_type stub = nullptr;
    };
};

template <typename Signature>
class delegate;

template <typename Signature>
class multicast_delegate;

template <typename... Args>
class delegate<void(Args...)> : public delegate_base<void(Args...)>
{
    using base = delegate_base<void(Args...)>;

public:
    using stub_type = typename base::stub_type;

    delegate(void* object, stub_type stub) : invocation_(object, stub) {}

    template <class T, void (T::*TMethod)(Args...)>
    static delegate create(T* instance)
    {
        return delegate(instance, &method_stub<T, TMethod>);
    }

    // By-value arguments arrive here as this call's own copies and are moved
    // on to the member; references are passed through.
    template <class T, void (T::*TMethod)(Args...)>
    static void method_stub(void* object, Args... params)
    {
        (static_cast<T*>(object)->*TMethod)(std::forward<Args>(params)...);
    }

    bool isNull() const { return invocation_.stub == nullptr; }

    void operator()(Args... args) const
    {
        if (!isNull()) {
            invocation_.stub(invocation_.object, std::forward<Args>(args)...);
        }
    }

private:
    friend class multicast_delegate<void(Args...)>;

    typename base::InvocationElement invocation_;
};

template <typename... Args>
class multicast_delegate<void(Args...)> : public delegate_base<void(Args...)>
{
    using base = delegate_base<void(Args...)>;

public:
    multicast_delegate() = default;
    multicast_delegate(const multicast_delegate&) = delete;
    multicast_delegate& operator=(const multicast_delegate&) = delete;

    // Adding the same pair twice makes it called twice per firing.
    multicast_delegate& operator+=(const delegate<void(Args...)>& d)
    {
        if (!d.isNull()) {
            invocationList_.append(d.invocation_.object, d.invocation_.stub);
        }
        return *this;
    }

    // Removes the first equal pair only; an unknown pair changes nothing.
    multicast_delegate& operator-=(const delegate<void(Args...)>& d)
    {
        if (!d.isNull()) {
            invocationList_.removeFirst(d.invocation_.object, d.invocation_.stub);
        }
        return *this;
    }

    // Every subscriber gets its own copy of by-value arguments.
    void operator()(Args... args) const
    {
        invocationList_.forEach(
            [&](void* object, typename base::stub_type stub) { stub(object, args...); });
    }

private:
    InvocationList<typename base::InvocationElement> invocationList_;
};

}  // namespace Delegates
