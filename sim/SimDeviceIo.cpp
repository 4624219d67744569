/*
 * Routes file calls either to a device model or to the kernel door. open reduces a path under the
 * system root to its system path and looks it up in nodes_; a match is normally tied in open_ to a
 * fresh eventfd, and read, write and ioctl use that entry to reach the model. Descriptors without
 * an entry go to the kernel door. An ioctl on a model consults the fault table first. mutex_
 * guards both maps.
 */
#include "sim/SimDeviceIo.h"

#include "runtime/SystemRoot.h"
#include "runtime/hw/KernelDeviceIo.h"

#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace sim {

namespace {
bxr::DeviceIo& kernel()
{
    return bxr::KernelDeviceIo::getInstance();
}

// "<root>/dev/x" -> "/dev/x"; paths outside the root are no system paths.
bool systemPathOf(const std::string& path, std::string* systemPath)
{
    const std::string& root = bxr::SystemRoot::get();
    if (root == "/") {
        *systemPath = path;
        return true;
    }
    // The slash test keeps a sibling out: with root "/tmp/box", "/tmp/box/dev/x" gives "/dev/x",
    // while "/tmp/boxer/dev/x" is refused.
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
        path[root.size()] == '/') {
        *systemPath = path.substr(root.size());
        return true;
    }
    return false;
}
}  // namespace

SimDeviceIo::SimDeviceIo(Faults& faults, TransactionLog& log) : faults_(faults), log_(log) {}

SimDeviceIo::~SimDeviceIo()
{
    for (const auto& entry : open_) {
        ::close(entry.first);
    }
}

void SimDeviceIo::addNode(const std::string& systemPath, std::shared_ptr<DeviceNode> node)
{
    std::lock_guard<std::mutex> guard(mutex_);
    nodes_[systemPath] = std::move(node);
}

std::shared_ptr<DeviceNode> SimDeviceIo::findNode(const std::string& systemPath)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = nodes_.find(systemPath);
    return it == nodes_.end() ? nullptr : it->second;
}

int SimDeviceIo::open(const char* path, int flags)
{
    std::string systemPath;
    if (systemPathOf(path, &systemPath)) {
        std::lock_guard<std::mutex> guard(mutex_);
        auto it = nodes_.find(systemPath);
        if (it != nodes_.end()) {
            if (faults_.peek(systemPath) == FaultKind::missing) {
                errno = ENOENT;
                return -1;
            }
            // A negative result means the node has no descriptor of its own, and an eventfd stands
            // for it. A descriptor handed out here is not entered in open_.
            const int own = it->second->openDescriptor();
            if (own >= 0) {
                return own;
            }
            const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (fd < 0) {
                return -1;
            }
            open_[fd] = Open{systemPath, it->second};
            return fd;
        }
    }
    return kernel().open(path, flags);
}

int SimDeviceIo::close(int fd)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The entry goes before the descriptor is closed. The other way round, a concurrent open
        // could be given the same number and lose its new entry here.
        if (open_.erase(fd) == 0) {
            return kernel().close(fd);
        }
    }
    return ::close(fd);
}

// Copies the entry so that the node is called without mutex_ held, and stays alive if another
// thread closes the descriptor meanwhile.
bool SimDeviceIo::find(int fd, Open* open)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = open_.find(fd);
    if (it == open_.end()) {
        return false;
    }
    *open = it->second;
    return true;
}

// Runs before the model is called, so an ioctl with a fault does not reach it. On a descriptor
// already open, a missing device reads as ENODEV, where open gives ENOENT.
bool SimDeviceIo::failed(const std::string& path)
{
    switch (faults_.take(path)) {
        case FaultKind::none:
            return false;
        case FaultKind::timeout:
            errno = ETIMEDOUT;
            break;
        case FaultKind::nack:
            errno = EREMOTEIO;
            break;
        case FaultKind::missing:
            errno = ENODEV;
            break;
        case FaultKind::error:
        case FaultKind::busy:
        case FaultKind::stuck:
            errno = EIO;
            break;
    }
    log_.append("ioctl " + path + " ERROR");
    return true;
}

ssize_t SimDeviceIo::read(int fd, void* buffer, size_t length)
{
    Open open;
    return find(fd, &open) ? open.node->read(buffer, length) : kernel().read(fd, buffer, length);
}

ssize_t SimDeviceIo::write(int fd, const void* data, size_t length)
{
    Open open;
    return find(fd, &open) ? open.node->write(data, length) : kernel().write(fd, data, length);
}

int SimDeviceIo::ioctlValue(int fd, unsigned long request, unsigned long value)
{
    Open open;
    if (!find(fd, &open)) {
        return kernel().ioctlValue(fd, request, value);
    }
    if (failed(open.path)) {
        return -1;
    }
    const int result = open.node->ioctlValue(request, value);
    if (open.node->logsIoctls()) {
        log_.append("ioctl " + open.path + " " + TransactionLog::hex(uint32_t(request), 8) + " = " +
                    std::to_string(value) + (result < 0 ? " ERROR" : ""));
    }
    return result;
}

int SimDeviceIo::ioctlPointer(int fd, unsigned long request, void* argument)
{
    Open open;
    if (!find(fd, &open)) {
        return kernel().ioctlPointer(fd, request, argument);
    }
    if (failed(open.path)) {
        return -1;
    }
    const int result = open.node->ioctlPointer(request, argument);
    if (open.node->logsIoctls()) {
        std::string line = "ioctl " + open.path + " " + TransactionLog::hex(uint32_t(request), 8);
        if (argument != nullptr) {
            // The byte count comes from the size field of the request, bits 16 to 29: 0x80047A02
            // gives 4. The buffer must therefore be at least as long as the request number says.
            line += TransactionLog::hexBytes(static_cast<const uint8_t*>(argument),
                                             _IOC_SIZE(uint32_t(request)));
        }
        log_.append(line + (result < 0 ? " ERROR" : ""));
    }
    return result;
}

}  // namespace sim
