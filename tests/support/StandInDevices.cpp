/*
 * Lets tests replace device files and terminal settings. StandInDevices and FakeTerminalIo each
 * install themselves when constructed and install a null pointer when destroyed, so they must
 * outlive the code that uses them. StandInDevices maps paths to descriptors supplied by the test,
 * such as those of a PseudoTerminal, whose master end shows what was written to the slave.
 */
#include "support/StandInDevices.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

StandInDevices::StandInDevices()
{
    bxr::DeviceIo::install(this);
}

StandInDevices::~StandInDevices()
{
    bxr::DeviceIo::install(nullptr);
}

void StandInDevices::addNode(const std::string& path, int fd)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // The descriptor stays the caller's: it is not closed here and must remain open while the path
    // may be opened. Adding a path again replaces its descriptor.
    nodes_[path] = fd;
}

std::vector<std::string> StandInDevices::opened() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return opened_;
}

void StandInDevices::onOpen(std::function<void(const std::string& path)> hook)
{
    std::lock_guard<std::mutex> guard(mutex_);
    onOpen_ = std::move(hook);
}

int StandInDevices::open(const char* path, int flags)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = nodes_.find(path);
    if (it == nodes_.end()) {
        errno = ENOENT;
        return -1;
    }
    if (onOpen_) {
        // Runs with the mutex held, so the hook must not call back into addNode, opened or onOpen.
        onOpen_(path);
    }
    // Each open gets its own duplicate, which the opener can close without closing the node. Of
    // the flags only O_CLOEXEC has an effect.
    const int fd = ::fcntl(it->second, (flags & O_CLOEXEC) != 0 ? F_DUPFD_CLOEXEC : F_DUPFD, 0);
    if (fd >= 0) {
        opened_.push_back(path);
    }
    return fd;
}

PseudoTerminal::PseudoTerminal()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    // The slave keeps its settings only while a descriptor holds it open.
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        throw std::runtime_error("no pseudo-terminal slave");
    }
}

PseudoTerminal::~PseudoTerminal()
{
    ::close(slave_);
    ::close(master_);
}

std::string PseudoTerminal::readMaster(size_t expected, int timeoutMs)
{
    std::string out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < expected) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd ready = {master_, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, where the time left decides.
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[512];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        // May return more than expected: with 5 expected and 8 waiting, one read takes all 8.
        out.append(buffer, static_cast<size_t>(got));
    }
    return out;
}

FakeTerminalIo::FakeTerminalIo()
{
    // What a freshly opened UART reports: 9600 8N1, canonical, echoing.
    attributes.c_iflag = ICRNL | IXON | BRKINT;
    attributes.c_oflag = OPOST | ONLCR;
    attributes.c_cflag = CS8 | CREAD | HUPCL | B9600;
    attributes.c_lflag = ISIG | ICANON | ECHO | ECHOE | IEXTEN;
    cfsetispeed(&attributes, B9600);
    cfsetospeed(&attributes, B9600);
    bxr::TerminalIo::install(this);
}

FakeTerminalIo::~FakeTerminalIo()
{
    bxr::TerminalIo::install(nullptr);
}

int FakeTerminalIo::getAttributes(int fd, termios* out)
{
    (void)fd;
    // One failure only: the value becomes errno and is cleared, so the next call succeeds.
    if (failGet != 0) {
        errno = failGet;
        failGet = 0;
        return -1;
    }
    *out = attributes;
    return 0;
}

int FakeTerminalIo::setAttributes(int fd, const termios* in)
{
    (void)fd;
    ++sets;
    attributes = *in;
    // Runs after the store, so a test can alter what later getAttributes calls report, as a driver
    // does that does not take every setting.
    if (adjust) {
        adjust(&attributes);
    }
    return 0;
}

int FakeTerminalIo::flush(int fd, int queue)
{
    (void)fd;
    flushes.push_back(queue);
    return 0;
}
