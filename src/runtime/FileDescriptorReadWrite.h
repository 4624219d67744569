#pragma once

#include "runtime/FileDescriptor.h"

// Plain and looping reads and writes. The looping forms repeat the plain
// ones (a subclass's own read or write included) and stop at the first
// failure (-1; bytes already moved are not reported) and at end of file or
// a write that moves nothing (the count moved so far), so they never spin.
class FileDescriptorReadWrite : public FileDescriptor
{
public:
    using FileDescriptor::FileDescriptor;

    [[nodiscard]] virtual int read(void* buffer, unsigned int length);
    [[nodiscard]] virtual int write(const void* data, unsigned int length);
    [[nodiscard]] virtual int readAll(void* buffer, unsigned int length);
    [[nodiscard]] virtual int writeAll(const void* data, unsigned int length);
};
