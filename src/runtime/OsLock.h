#pragma once

namespace Os {

// Driver-side lock. A failing POSIX call is not reported: implementations
// stop the process, since a bus left half-locked cannot be recovered.
// Also the base of the bus and device classes, whose lock() takes the bus.
class Lock
{
public:
    virtual void lock() = 0;
    virtual void unlock() = 0;
    virtual ~Lock() = default;

    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

}  // namespace Os
