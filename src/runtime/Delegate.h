#pragma once

// The common library's callback family: a member function of a subscriber
// bound through a generated stub and an untyped object pointer. It is not
// mixed with the Delegates family.
#include <utility>

namespace bxr {

template <typename Signature>
class DelegateBase;

template <typename... Args>
class DelegateBase<void(Args...)>
{
public:
    using StubType = void (*)(void* object, Args...);

    struct InvocationElement
    {
        InvocationElement() = default;
        InvocationElement(void* anObject, StubType aStub) : object(anObject), stub(aStub) {}

        void Clone(InvocationElement& target) const
        {
            target.stub = stub;
            target.object = object;
        }

        // The subscriber; never owned.
        void* object = nullptr;
        StubType stub = nullptr;
    };
};

template <typename Signature>
class Delegate;

// One bound member function. It is always created bound (create), so a call
// needs no null check.
template <typename... Args>
class Delegate<void(Args...)> : public DelegateBase<void(Args...)>
{
    using Base = DelegateBase<void(Args...)>;

public:
    using StubType = typename Base::StubType;

    Delegate(void* object, StubType stub) : invocation_(object, stub) {}
    Delegate(const Delegate& other) { other.invocation_.Clone(invocation_); }
    Delegate& operator=(const Delegate& other)
    {
        other.invocation_.Clone(invocation_);
        return *this;
    }

    template <class T, void (T::*TMethod)(Args...)>
    static Delegate create(T* instance)
    {
        return Delegate(instance, &method_stub<T, TMethod>);
    }

    template <class T, void (T::*TMethod)(Args...)>
    static void method_stub(void* object, Args... params)
    {
        (static_cast<T*>(object)->*TMethod)(std::forward<Args>(params)...);
    }

    // By-value arguments (device ids, callbacks) are copied for the call.
    void operator()(Args... args) const
    {
        invocation_.stub(invocation_.object, std::forward<Args>(args)...);
    }

private:
    typename Base::InvocationElement invocation_;
};

}  // namespace bxr
