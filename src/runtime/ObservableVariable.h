#pragma once

#include "runtime/MulticastDelegate.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <utility>

namespace bxr {

namespace observableVariableHelper {

struct EmptyType
{
};

template <class T, class = void>
struct HasNotEqual : std::false_type
{
};
template <class T>
struct HasNotEqual<T, std::void_t<decltype(std::declval<const T&>() != std::declval<const T&>())>>
    : std::true_type
{
};

// Records compared and copied as raw bytes: trivially copyable class types
// in which every byte belongs to a member. Padding bytes hold whatever the
// writer's stack held, so a padded record would report changes that are not
// there; it must give its padding an explicit, zeroed member instead.
template <class T>
constexpr bool isPlainBytes = std::is_class<T>::value&& std::is_trivially_copyable<T>::value&&
    std::has_unique_object_representations<T>::value;

template <class T>
using ParameterType = std::conditional_t<std::is_class<T>::value, const T&, T>;

// A scalar is read by other threads without the lock, so it is kept atomic.
template <class T>
using Storage = std::conditional_t<std::is_scalar<T>::value, std::atomic<T>, T>;

template <class T>
struct TypeChecker
{
    static_assert(!std::is_reference<T>::value && !std::is_const<T>::value &&
                      !std::is_array<T>::value,
                  "an observable holds a plain, assignable value");
    static_assert(
        isPlainBytes<T> || HasNotEqual<T>::value,
        "a value compared by operator!= needs one; a record compared as bytes must have no padding "
        "(name the padding as a member that starts at zero)");
    static_assert(isPlainBytes<T> || std::is_copy_assignable<T>::value,
                  "the new value is stored by assignment");
};

}  // namespace observableVariableHelper

// Byte-wise compare-and-store for plain records (see isPlainBytes).
template <class Derived, class T>
class StructureMemberAccessor
{
public:
    // Copies count bytes from source over the stored value at offset and
    // fires the change event, but only when some byte differs. Returns
    // whether the value changed; a range outside the value changes nothing.
    bool write(std::size_t offset, const unsigned char& source, std::size_t count)
    {
        Derived& self = static_cast<Derived&>(*this);
        if (offset > sizeof(T) || count > sizeof(T) - offset) {
            return false;
        }
        std::lock_guard<Derived> guard(self);
        unsigned char* stored = reinterpret_cast<unsigned char*>(&self.value_) + offset;
        if (std::memcmp(stored, &source, count) == 0) {
            return false;
        }
        std::memcpy(stored, &source, count);
        self(self.value_);
        return true;
    }
};

// A value that tells its subscribers when it changes, and only then:
//   ObservableVariable<bool> connected;
//   connected.addDelegate<Port, &Port::onConnectedChange>(this);
//   connected.set(true);   // fires once; setting true again fires nothing
//
// A change holds the delegate's mutex across compare, store and firing, so
// concurrent setters are serialised and subscribers see changes in the order
// they were stored. Class-type values are passed to subscribers as a
// reference to the stored value. get() takes no lock: a scalar is atomic, so
// any thread may read it; a class-type value is read by the thread that sets
// it, or under the lock.
template <class T>
class ObservableVariable
    : public MulticastDelegate<void(observableVariableHelper::ParameterType<T>)>,
      public std::conditional_t<observableVariableHelper::isPlainBytes<T>,
                                StructureMemberAccessor<ObservableVariable<T>, T>,
                                observableVariableHelper::EmptyType>,
      public observableVariableHelper::TypeChecker<T>
{
public:
    using ParameterType = observableVariableHelper::ParameterType<T>;
    using ValueType = std::conditional_t<std::is_class<T>::value, const T&, T>;

    ObservableVariable() : value_(T()) {}

    template <
        class First, class... Rest,
        class = std::enable_if_t<!std::is_same<std::decay_t<First>, ObservableVariable>::value>>
    explicit ObservableVariable(First&& first, Rest&&... rest)
        : value_(std::forward<First>(first), std::forward<Rest>(rest)...)
    {}

    virtual ~ObservableVariable() = default;

    ValueType get() const
    {
        if constexpr (std::is_scalar<T>::value) {
            return value_.load(std::memory_order_acquire);
        } else {
            return value_;
        }
    }
    operator ValueType() const { return get(); }

    // Always true, changed or not.
    virtual bool set(ParameterType value)
    {
        setInternal(value);
        return true;
    }

protected:
    void setInternal(ParameterType value)
    {
        std::lock_guard<ObservableVariable> guard(*this);
        if constexpr (observableVariableHelper::isPlainBytes<T>) {
            this->write(0, reinterpret_cast<const unsigned char&>(value), sizeof(T));
        } else if constexpr (std::is_scalar<T>::value) {
            if (value_.load(std::memory_order_relaxed) != value) {
                value_.store(value, std::memory_order_release);
                (*this)(value);
            }
        } else if (value_ != value) {
            value_ = value;
            (*this)(value_);
        }
    }

private:
    friend class StructureMemberAccessor<ObservableVariable<T>, T>;

    observableVariableHelper::Storage<T> value_;
};

}  // namespace bxr
