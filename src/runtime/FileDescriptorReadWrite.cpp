#include "runtime/FileDescriptorReadWrite.h"

#include <unistd.h>

namespace {
// Repeats one transfer step (given the count moved so far) until length
// bytes moved, a step fails or a step moves nothing.
template <typename Step>
int transferAll(unsigned int length, Step step)
{
    unsigned int done = 0;
    while (done < length) {
        const int moved = step(done);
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
}  // namespace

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

// The steps look at the descriptor themselves: a stream that another thread
// may close checks it under its own lock there, never unlocked here.
int FileDescriptorReadWrite::readAll(void* buffer, unsigned int length)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    return transferAll(length,
                       [&](unsigned int done) { return read(bytes + done, length - done); });
}

int FileDescriptorReadWrite::writeAll(const void* data, unsigned int length)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    return transferAll(length,
                       [&](unsigned int done) { return write(bytes + done, length - done); });
}
