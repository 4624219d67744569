/*
 * Wraps a Linux eventfd, whose reads and writes each move one whole 64-bit value.
 */
#include "runtime/EventFile.h"

#include <sys/eventfd.h>
#include <unistd.h>

int EventFile::open()
{
    const int fd = eventfd(0, EFD_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    setRawFileDescriptor(fd);
    return 0;
}

int EventFile::read(unsigned long long* value)
{
    // Blocks while the counter is zero, as open sets no non-blocking flag.
    return static_cast<int>(::read(getRawFileDescriptor(), value, sizeof(*value)));
}

int EventFile::write(unsigned long long* value)
{
    return static_cast<int>(::write(getRawFileDescriptor(), value, sizeof(*value)));
}
