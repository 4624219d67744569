#pragma once

#include <memory>

// Deleter of a shared pointer that only refers to an object owned elsewhere
// (a member of its node class, a static). The tree tells such entries from
// shared ones by this type (std::get_deleter).
struct CallerOwned
{
    template <typename T>
    void operator()(T*) const
    {}
};

template <typename T>
bool isCallerOwned(const std::shared_ptr<T>& item)
{
    return std::get_deleter<CallerOwned>(item) != nullptr;
}
