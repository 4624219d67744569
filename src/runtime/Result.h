#pragma once

#include <system_error>
#include <utility>

namespace bxr {
namespace old {

// A value or the error that kept it from being made. An error result holds a
// value-initialised T (0, false, empty).
template <class T>
class Result
{
public:
    Result(std::error_code error) : error_(error), value_() {}
    Result(T&& value) : error_(), value_(std::move(value)) {}

    bool hasError() const { return static_cast<bool>(error_); }
    std::error_code error() const { return error_; }
    T& value() & { return value_; }
    const T& value() const& { return value_; }

private:
    std::error_code error_;
    T value_;
};

}  // namespace old
}  // namespace bxr
