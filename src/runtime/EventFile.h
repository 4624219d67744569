#pragma once

#include "runtime/FileDescriptor.h"

// A kernel counter: writes add to it, a read returns and clears it.
class EventFile : public FileDescriptor
{
public:
    EventFile() = default;

    [[nodiscard]] int open();
    [[nodiscard]] int read(unsigned long long* value);
    [[nodiscard]] int write(unsigned long long* value);
};
