#include "app/SysfsAttribute.h"

#include "runtime/SystemRoot.h"
#include "runtime/hw/DeviceIo.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <string>

SysfsAttribute::SysfsAttribute(const char* systemPath) : path_(systemPath) {}

int SysfsAttribute::write(const char* text) const
{
    bxr::DeviceIo& io = bxr::DeviceIo::current();
    const std::string path = bxr::SystemRoot::resolve(path_);
    // Truncated so that a shorter value never leaves the tail of a longer
    // one behind where the file is an ordinary one (the sandbox).
    const int fd = io.open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const size_t length = strlen(text);
    const ssize_t written = io.write(fd, text, length);
    const int error = errno;
    io.close(fd);
    if (written != static_cast<ssize_t>(length)) {
        errno = written < 0 ? error : EIO;
        return -1;
    }
    return 0;
}
