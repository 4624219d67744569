/*
 * Opens regular files and wraps the descriptor calls for position, size, permission bits and
 * flushing. open() stores the descriptor in the base class and the other methods hand it straight
 * to the system, so before open() they return -1 with the reason in errno.
 */
#include "runtime/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kOpenFlags[] = {
    O_RDONLY,            // ReadOnly
    O_RDWR | O_CREAT,    // ReadWrite
    O_WRONLY | O_CREAT,  // WriteOnly
};
constexpr mode_t kCreatedFileMode = 0644;
}  // namespace

int File::open(const char* path, FileAccessMode mode)
{
    if (isValid()) {
        return 0;
    }
    const auto index = static_cast<unsigned int>(mode);
    // The mode is the table index, so kOpenFlags must keep the enum's order. The unsigned cast
    // turns a negative mode into a large index, which this test refuses too.
    if (index >= sizeof(kOpenFlags) / sizeof(kOpenFlags[0])) {
        return -1;
    }
    const int fd = ::open(path, kOpenFlags[index] | O_CLOEXEC, kCreatedFileMode);
    if (fd < 0) {
        return -1;
    }
    setRawFileDescriptor(fd);
    return 0;
}

int File::seek(unsigned int offset)
{
    return static_cast<int>(lseek(getRawFileDescriptor(), static_cast<off_t>(offset), SEEK_SET));
}

int File::getSize()
{
    struct stat status
    {
    };
    if (fstat(getRawFileDescriptor(), &status) != 0) {
        return -1;
    }
    return static_cast<int>(status.st_size);
}

int File::truncate(unsigned int length)
{
    return ftruncate(getRawFileDescriptor(), static_cast<off_t>(length));
}

int File::getChmod(unsigned int* mode)
{
    struct stat status
    {
    };
    if (fstat(getRawFileDescriptor(), &status) != 0) {
        return -1;
    }
    *mode = status.st_mode & 0777u;
    return 0;
}

int File::setChmod(unsigned int mode)
{
    return fchmod(getRawFileDescriptor(), mode);
}

int File::syncToStorage()
{
    return fsync(getRawFileDescriptor());
}
