#include "runtime/FileDescriptorReadWrite.h"

#include <unistd.h>

int FileDescriptorReadWrite::read(void* buffer, unsigned int length)
{
    if (!isValid()) {
        return -1;
    }
    return static_cast<int>(::read(getRawFileDescriptor(), buffer, length));
}

int FileDescriptorReadWrite::write(const void* data, unsigned int length)
{
    if (!isValid()) {
        return -1;
    }
    return static_cast<int>(::write(getRawFileDescriptor(), data, length));
}

int FileDescriptorReadWrite::readAll(void* buffer, unsigned int length)
{
    if (!isValid()) {
        return -1;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    unsigned int done = 0;
    while (done < length) {
        const ssize_t moved = ::read(getRawFileDescriptor(), bytes + done, length - done);
        if (moved < 0) {
            return -1;
        }
        if (moved == 0) {
            break;
        }
        done += static_cast<unsigned int>(moved);
    }
    return static_cast<int>(done);
}

int FileDescriptorReadWrite::writeAll(const void* data, unsigned int length)
{
    if (!isValid()) {
        return -1;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    unsigned int done = 0;
    while (done < length) {
        const ssize_t moved = ::write(getRawFileDescriptor(), bytes + done, length - done);
        if (moved < 0) {
            return -1;
        }
        if (moved == 0) {
            break;
        }
        done += static_cast<unsigned int>(moved);
    }
    return static_cast<int>(done);
}
