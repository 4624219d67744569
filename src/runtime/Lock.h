#pragma once

// Mutual exclusion as the application layer sees it. Results are the POSIX
// error numbers (0 = success); callers may ignore them, nothing here stops
// the process.
class Lock
{
public:
    Lock() = default;
    virtual ~Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    virtual int lock() = 0;
    virtual int unlock() = 0;
};
