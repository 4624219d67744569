/*
 * Waits until watched descriptors are readable; isActive() then reads the result of the latest
 * wait.
 */
#include "runtime/Selector.h"

// 2500 ms is split into 2 s and 500000 us.
Selector::Selector(unsigned int timeoutMs)
    : timeout_{static_cast<time_t>(timeoutMs / 1000),
               static_cast<suseconds_t>((timeoutMs % 1000) * 1000)}
{
    FD_ZERO(&watched_);
    FD_ZERO(&ready_);
}

int Selector::addDescriptor(FileDescriptor* descriptor)
{
    return descriptor->fdSet(&watched_);
}

int Selector::removeDescriptor(FileDescriptor* descriptor)
{
    return descriptor->fdClear(&watched_);
}

int Selector::waitForEvents()
{
    // select() cuts its set down to the ready descriptors, so it gets a copy.
    ready_ = watched_;
    // select() overwrites the time-out with what is left of it.
    timeval timeout = timeout_;
    return select(FD_SETSIZE, &ready_, nullptr, nullptr, &timeout);
}

bool Selector::isActive(FileDescriptor* descriptor)
{
    return descriptor->fdIsSet(&ready_);
}
