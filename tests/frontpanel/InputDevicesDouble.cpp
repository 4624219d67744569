/*
 * Stands in for input devices by putting a socket pair behind each device path. While an instance
 * lives it is installed as the DeviceIo, so opens, reads and writes made through that interface
 * land here. The test injects events at deviceEnd and collects there what the program wrote; the
 * program works on a duplicate of programEnd. A path has to be added before it can be opened.
 */
#include "InputDevicesDouble.h"

#include "runtime/SystemRoot.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

using bxr::InputEventRecord;

InputDevicesDouble::InputDevicesDouble()
{
    bxr::DeviceIo::install(this);
}

InputDevicesDouble::~InputDevicesDouble()
{
    bxr::DeviceIo::install(nullptr);
    for (auto& entry : devices_) {
        for (int fd : {entry.second.programEnd, entry.second.deviceEnd}) {
            if (fd > 0) {
                ::close(fd);
            }
        }
    }
    // Set if a device was opened as descriptor 0; puts the real standard input back.
    if (savedStdin_ >= 0) {
        ::dup2(savedStdin_, 0);
        ::close(savedStdin_);
    }
}

// Creates the entry on first use, so asZero can be set before add.
InputDevicesDouble::Device& InputDevicesDouble::device(const std::string& systemPath)
{
    return devices_[systemPath];
}

void InputDevicesDouble::add(const std::string& systemPath)
{
    int ends[2];
    // SOCK_SEQPACKET keeps each send a packet of its own, and SOCK_NONBLOCK makes a read of an
    // empty queue fail with EAGAIN instead of waiting.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        return;
    }
    Device& entry = device(systemPath);
    entry.programEnd = ends[0];
    entry.deviceEnd = ends[1];
}

void InputDevicesDouble::openAsDescriptorZero(const std::string& systemPath)
{
    device(systemPath).asZero = true;
}

bool InputDevicesDouble::isOpen(const std::string& systemPath) const
{
    auto it = devices_.find(systemPath);
    return it != devices_.end() && it->second.openFd >= 0;
}

// Peeks, so a waiting packet stays for the program. Duplicated descriptors share one queue, so
// programEnd shows what the program has yet to read.
bool InputDevicesDouble::isDrained(const std::string& systemPath)
{
    uint8_t byte;
    return ::recv(device(systemPath).programEnd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 &&
           errno == EAGAIN;
}

void InputDevicesDouble::sendBytes(const std::string& systemPath, const std::vector<uint8_t>& bytes)
{
    (void)::send(device(systemPath).deviceEnd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void InputDevicesDouble::send(const std::string& systemPath,
                              const std::vector<InputEventRecord>& records)
{
    // The records go out as one packet, the second starting at kSize, the third at twice that.
    std::vector<uint8_t> bytes(records.size() * InputEventRecord::kSize);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].encode(bytes.data() + i * InputEventRecord::kSize);
    }
    sendBytes(systemPath, bytes);
}

void InputDevicesDouble::sendKey(const std::string& systemPath, int code, int value)
{
    send(systemPath,
         {InputEventRecord::of(InputEventRecord::kTypeKey, static_cast<uint16_t>(code), value)});
}

std::vector<InputEventRecord> InputDevicesDouble::takeWritten(const std::string& systemPath)
{
    std::vector<InputEventRecord> records;
    uint8_t buffer[256];
    for (;;) {
        const ssize_t n = ::recv(device(systemPath).deviceEnd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            return records;
        }
        // Decodes whole records only; a shorter remainder is left out.
        for (size_t offset = 0; offset + InputEventRecord::kSize <= static_cast<size_t>(n);
             offset += InputEventRecord::kSize) {
            records.push_back(InputEventRecord::decode(buffer + offset));
        }
    }
}

int InputDevicesDouble::open(const char* path, int flags)
{
    (void)flags;
    const std::string& root = bxr::SystemRoot::get();
    const std::string resolved = path;
    // With root "/tmp/r", "/tmp/r/dev/x" becomes "/dev/x". A root of "/" is excepted, as cutting
    // it would take the leading slash.
    const std::string systemPath = root != "/" && resolved.compare(0, root.size(), root) == 0
                                       ? resolved.substr(root.size())
                                       : resolved;
    auto it = devices_.find(systemPath);
    if (it == devices_.end() || it->second.programEnd < 0) {
        errno = ENOENT;
        return -1;
    }
    Device& entry = it->second;
    if (entry.asZero) {
        // Standard input is saved at 10 or above before dup2 replaces descriptor 0.
        savedStdin_ = ::fcntl(0, F_DUPFD_CLOEXEC, 10);
        entry.openFd = ::dup2(entry.programEnd, 0);
    } else {
        // A duplicate, so the program's close leaves programEnd usable for another open.
        entry.openFd = ::fcntl(entry.programEnd, F_DUPFD_CLOEXEC, 0);
    }
    return entry.openFd;
}

int InputDevicesDouble::close(int fd)
{
    for (auto& entry : devices_) {
        if (entry.second.openFd == fd) {
            entry.second.openFd = -1;
        }
    }
    return ::close(fd);
}

ssize_t InputDevicesDouble::read(int fd, void* buffer, size_t length)
{
    return ::read(fd, buffer, length);
}

ssize_t InputDevicesDouble::write(int fd, const void* data, size_t length)
{
    return ::write(fd, data, length);
}

int InputDevicesDouble::ioctlValue(int, unsigned long, unsigned long)
{
    // Answers like a device that does not know the request.
    errno = ENOTTY;
    return -1;
}

int InputDevicesDouble::ioctlPointer(int, unsigned long, void*)
{
    errno = ENOTTY;
    return -1;
}
