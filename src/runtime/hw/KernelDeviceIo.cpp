/*
 * Passes device file calls to the kernel, with a check in front of open(). That check resolves the
 * path and looks at where it really leads; with "/" as the system root it lets everything through.
 * The remaining calls work on a descriptor already obtained and are not checked again. Results and
 * errno are those of the system calls, except for a refusal, which makes no system call to open
 * the node.
 */
#include "runtime/hw/KernelDeviceIo.h"

#include "runtime/SystemRoot.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bxr {

namespace {

// The prefix must end at a slash: for the directory /tmp/root, /tmp/root/dev is inside but
// /tmp/root2/dev is not. The size test comes first so that the index stays in range, and it also
// means the directory is not inside itself.
bool isInside(const std::string& path, const std::string& directory)
{
    return path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
           path[directory.size()] == '/';
}

bool isInertNode(const std::string& path)
{
    static const char* const inert[] = {"/dev/null", "/dev/zero", "/dev/full", "/dev/random",
                                        "/dev/urandom"};
    for (const char* name : inert) {
        if (path == name) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Built on the first call; the language makes that initialization thread-safe.
KernelDeviceIo& KernelDeviceIo::getInstance()
{
    static KernelDeviceIo instance;
    return instance;
}

bool KernelDeviceIo::isAllowed(const char* path)
{
    const std::string& root = SystemRoot::get();
    if (root == "/") {
        return true;
    }
    // Symbolic links are followed first, so a link in the sandbox cannot lead out.
    char resolved[PATH_MAX];
    if (::realpath(path, resolved) == nullptr) {
        return true;  // nothing there; open() reports ENOENT itself
    }
    // The root is resolved too, because a root reached through a link would not be a prefix of the
    // resolved target.
    char resolvedRoot[PATH_MAX];
    const std::string canonicalRoot =
        ::realpath(root.c_str(), resolvedRoot) != nullptr ? resolvedRoot : root;
    const std::string target = resolved;
    if (isInside(target, canonicalRoot) || isInertNode(target)) {
        return true;
    }
    struct stat info;
    if (::stat(resolved, &info) != 0) {
        return true;
    }
    // Outside the sandbox only character and block devices are refused; regular files and
    // directories pass.
    return !S_ISCHR(info.st_mode) && !S_ISBLK(info.st_mode);
}

int KernelDeviceIo::open(const char* path, int flags)
{
    if (!isAllowed(path)) {
        // Set by hand so that callers can read errno after -1, as after a failed system call.
        errno = EACCES;
        return -1;
    }
    // A device is never a child program's, whatever the caller asked.
    return ::open(path, flags | O_CLOEXEC);
}

int KernelDeviceIo::close(int fd)
{
    return ::close(fd);
}

ssize_t KernelDeviceIo::read(int fd, void* buffer, size_t length)
{
    return ::read(fd, buffer, length);
}

ssize_t KernelDeviceIo::write(int fd, const void* data, size_t length)
{
    return ::write(fd, data, length);
}

// ioctl() is variadic and converts nothing to a declared type, so integer and pointer arguments
// have separate methods.
int KernelDeviceIo::ioctlValue(int fd, unsigned long request, unsigned long value)
{
    return ::ioctl(fd, request, value);
}

int KernelDeviceIo::ioctlPointer(int fd, unsigned long request, void* argument)
{
    return ::ioctl(fd, request, argument);
}

}  // namespace bxr
