#pragma once

#include "runtime/FileDescriptorReadWrite.h"

enum FileAccessMode {
    ReadOnly = 0,
    ReadWrite = 1,  // created when missing
    WriteOnly = 2,  // created when missing
};

// A regular file. The operations after open() do not test validity: the
// system call answers EBADF for a file that is not open.
class File : public FileDescriptorReadWrite
{
public:
    File() = default;

    // Keeps an open descriptor (returns 0) rather than leaking it.
    [[nodiscard]] virtual int open(const char* path, FileAccessMode mode);
    [[nodiscard]] virtual int seek(unsigned int offset);
    virtual int getSize();
    [[nodiscard]] virtual int truncate(unsigned int length);
    virtual int getChmod(unsigned int* mode);
    [[nodiscard]] virtual int setChmod(unsigned int mode);
    [[nodiscard]] virtual int syncToStorage();
};
