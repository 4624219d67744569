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
    Result(std::error_code error) : m_error(error), m_value() {}
    Result(T&& value) : m_error(), m_value(std::move(value)) {}

    bool hasError() const { return static_cast<bool>(m_error); }
    std::error_code error() const { return m_error; }
    T& value() & { return m_value; }
    const T& value() const& { return m_value; }

private:
    std::error_code m_error;
    T m_value;
};

}  // namespace old
}  // namespace bxr
