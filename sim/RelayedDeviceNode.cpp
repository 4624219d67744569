#include "sim/RelayedDeviceNode.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sim {

namespace {
// Larger than any record a node carries: a record read into less is cut.
constexpr size_t kChunk = 4096;
// What a byte line holds on each side of the relay, about what a UART
// driver buffers: more than that waits for the far end to read.
constexpr int kLineBuffer = 4096;
// A paced line is passed on in pieces of about this much line time.
constexpr std::chrono::milliseconds kPaceSlice{20};
}  // namespace

RelayedDeviceNode::RelayedDeviceNode(const std::string& systemPath, Transport transport,
                                     const char* kind, TransactionLog& log)
    : path_(systemPath),
      socketType_(transport == Transport::records ? SOCK_SEQPACKET : SOCK_STREAM),
      kind_(kind),
      log_(log)
{
    int ends[2];
    if (::socketpair(AF_UNIX, socketType_ | SOCK_CLOEXEC, 0, ends) == 0) {
        programEnd_ = ends[0];
        lineEnd_ = ends[1];
        if (socketType_ == SOCK_STREAM) {
            const int size = kLineBuffer;
            ::setsockopt(programEnd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
        }
        struct stat status;
        if (::fstat(programEnd_, &status) == 0) {
            device_ = status.st_dev;
            inode_ = status.st_ino;
        }
    }
}

RelayedDeviceNode::~RelayedDeviceNode()
{
    stop();
    for (int fd : {programEnd_, lineEnd_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool RelayedDeviceNode::start(const std::string& socketPath)
{
    if (running_.load() || lineEnd_ < 0) {
        return running_.load();
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof(address.sun_path)) {
        return false;
    }
    strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    ::unlink(socketPath.c_str());
    listener_ = ::socket(AF_UNIX, socketType_ | SOCK_CLOEXEC, 0);
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (listener_ < 0 || wake_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 1) != 0) {
        stop();
        return false;
    }
    socketPath_ = socketPath;
    running_.store(true);
    in_ = std::thread([this] { relayIn(); });
    out_ = std::thread([this] { relayOut(); });
    return true;
}

void RelayedDeviceNode::stop()
{
    if (running_.exchange(false)) {
        // Never read: it stays readable and ends both threads' waits.
        const uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof(one));
        in_.join();
        out_.join();
        ::unlink(socketPath_.c_str());
    }
    for (int* fd : {&peer_, &listener_, &wake_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

int RelayedDeviceNode::openDescriptor()
{
    return programEnd_ < 0 ? -1 : ::fcntl(programEnd_, F_DUPFD_CLOEXEC, 0);
}

bool RelayedDeviceNode::owns(int fd) const
{
    struct stat status;
    return programEnd_ >= 0 && ::fstat(fd, &status) == 0 && status.st_dev == device_ &&
           status.st_ino == inode_;
}

ssize_t RelayedDeviceNode::take(int from, uint8_t* buffer, size_t most, const char* direction)
{
    // A record socket tells the whole length of a record that does not fit.
    const ssize_t length = socketType_ == SOCK_SEQPACKET
                               ? ::recv(from, buffer, kChunk, MSG_TRUNC | MSG_DONTWAIT)
                               : ::recv(from, buffer, std::min(most, kChunk), MSG_DONTWAIT);
    if (length < 0 && (errno == EAGAIN || errno == EINTR)) {
        return 0;
    }
    if (length <= 0) {
        return -1;
    }
    const ssize_t n = std::min<ssize_t>(length, static_cast<ssize_t>(kChunk));
    return admit(buffer, static_cast<size_t>(n), static_cast<size_t>(length), direction) ? n : 0;
}

bool RelayedDeviceNode::give(int to, const uint8_t* buffer, size_t size)
{
    size_t done = 0;
    while (done < size && running_.load()) {
        const ssize_t written = ::send(to, buffer + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0) {
            // A record goes in one piece or not at all.
            done = socketType_ == SOCK_SEQPACKET ? size : done + static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        // The far end reads nothing now: wait for room, or for the stop.
        pollfd fds[2] = {{wake_, POLLIN, 0}, {to, POLLOUT, 0}};
        if (::poll(fds, 2, -1) > 0 && (fds[0].revents & POLLIN) != 0) {
            return false;
        }
    }
    return done == size;
}

void RelayedDeviceNode::takeOver(int client)
{
    if (socketType_ == SOCK_STREAM) {
        const int size = kLineBuffer;
        ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
    }
    std::lock_guard<std::mutex> guard(peerMutex_);
    if (peer_ >= 0) {
        // The newest peer takes the line over; a write to the old one that
        // waits for room ends with it.
        ::shutdown(peer_, SHUT_RDWR);
        ::close(peer_);
    }
    peer_ = client;
}

void RelayedDeviceNode::dropPeer()
{
    std::lock_guard<std::mutex> guard(peerMutex_);
    if (peer_ >= 0) {
        ::shutdown(peer_, SHUT_RDWR);
        ::close(peer_);
        peer_ = -1;
    }
}

std::chrono::nanoseconds RelayedDeviceNode::lineTime(size_t bytes)
{
    (void)bytes;
    return std::chrono::nanoseconds::zero();
}

size_t RelayedDeviceNode::paceChunk()
{
    const std::chrono::nanoseconds perByte = lineTime(1);
    if (perByte <= std::chrono::nanoseconds::zero()) {
        return kChunk;
    }
    const auto bytes = static_cast<size_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(kPaceSlice).count() / perByte.count());
    return std::max<size_t>(1, std::min(bytes, kChunk));
}

bool RelayedDeviceNode::sleepUntil(std::chrono::steady_clock::time_point when)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            when - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return running_.load();
        }
        pollfd wake{wake_, POLLIN, 0};
        // Rounded up: a wait that ends early only costs another round.
        if (::poll(&wake, 1, static_cast<int>(left.count()) + 1) > 0 &&
            (wake.revents & POLLIN) != 0) {
            return false;
        }
    }
}

bool RelayedDeviceNode::admit(const uint8_t* data, size_t size, size_t length,
                              const char* direction)
{
    (void)length;
    log_.append(kind_ + " " + path_ + " " + direction + TransactionLog::hexBytes(data, size));
    return true;
}

void RelayedDeviceNode::relayIn()
{
    uint8_t buffer[kChunk];
    while (running_.load()) {
        // Only this thread changes peer_.
        const int peer = peer_;
        pollfd fds[3] = {{wake_, POLLIN, 0}, {listener_, POLLIN, 0}, {peer, POLLIN, 0}};
        if (::poll(fds, peer >= 0 ? 3 : 2, -1) < 0) {
            continue;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            return;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                takeOver(client);
            }
            continue;
        }
        if (peer >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t n = take(peer, buffer, kChunk, "rx");
            if (n < 0) {
                dropPeer();
            } else if (n > 0) {
                give(lineEnd_, buffer, static_cast<size_t>(n));
            }
        }
    }
}

void RelayedDeviceNode::relayOut()
{
    uint8_t buffer[kChunk];
    // When the line has carried everything taken so far.
    auto lineFree = std::chrono::steady_clock::now();
    while (running_.load()) {
        pollfd fds[2] = {{wake_, POLLIN, 0}, {lineEnd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            continue;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            return;
        }
        if ((fds[1].revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        const ssize_t n = take(lineEnd_, buffer, paceChunk(), "tx");
        if (n <= 0) {
            continue;
        }
        // The far end has the bytes once the line has carried them; the
        // settings of the moment decide how long that takes.
        const std::chrono::nanoseconds time = lineTime(static_cast<size_t>(n));
        if (time > std::chrono::nanoseconds::zero()) {
            lineFree = std::max(lineFree, std::chrono::steady_clock::now()) +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(time);
            if (!sleepUntil(lineFree)) {
                return;
            }
        }
        int peer = -1;
        {
            std::lock_guard<std::mutex> guard(peerMutex_);
            if (peer_ >= 0) {
                peer = ::fcntl(peer_, F_DUPFD_CLOEXEC, 0);
            }
        }
        if (peer >= 0) {
            give(peer, buffer, static_cast<size_t>(n));
            ::close(peer);
        }
    }
}

}  // namespace sim
