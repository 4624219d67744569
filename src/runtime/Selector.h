#pragma once

#include "runtime/FileDescriptor.h"

#include <sys/select.h>
#include <sys/time.h>

// A select() read set with a fixed time-out. It only refers to the
// descriptors it watches and belongs to the one thread that waits on it;
// copying it hands a snapshot of the watched set to another wait.
class Selector
{
public:
    explicit Selector(unsigned int timeoutMs);

    [[nodiscard]] int addDescriptor(FileDescriptor* descriptor);
    int removeDescriptor(FileDescriptor* descriptor);

    // Ready count, 0 at time-out, negative on error (EINTR included). Each
    // wait lasts the full time-out when nothing becomes ready.
    int waitForEvents();
    bool isActive(FileDescriptor* descriptor);

private:
    timeval timeout_;
    fd_set watched_;
    fd_set ready_;
};
