/*
 * Drives one blocking IPv4 TCP descriptor, with -1 standing for no connection. Connecting drops
 * whatever was open before; the reading calls fix a deadline at their start and poll against what
 * is left of it before each recv(). A peer that closes, an error or the deadline ends a read early
 * with the bytes gathered so far, so callers compare the returned text.
 */
#include "support/TcpTestPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Waits for the socket to become readable within what is left of the
// deadline.
bool waitReadable(int fd, std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A negative time must not reach poll(), which would take it as no limit. The count is
    // truncated, so 0.9 ms left already reads as 0 and expired.
    if (left.count() <= 0) {
        return false;
    }
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(left.count())) > 0;
}

}  // namespace

TcpTestPeer::~TcpTestPeer()
{
    close();
}

bool TcpTestPeer::connectTo(unsigned short port)
{
    return connectTo("127.0.0.1", port);
}

bool TcpTestPeer::connectTo(const char* address, unsigned short port)
{
    close();
    sockaddr_in target;
    std::memset(&target, 0, sizeof target);
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    if (inet_pton(AF_INET, address, &target.sin_addr) != 1) {
        errno = EINVAL;
        return false;
    }
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        return false;
    }
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        // Closing the descriptor may overwrite errno, and the caller is to see connect()'s.
        const int saved = errno;
        close();
        errno = saved;
        return false;
    }
    return true;
}

bool TcpTestPeer::send(const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        // With MSG_NOSIGNAL a peer that is gone gives an error, not SIGPIPE; a short write
        // continues at the offset.
        const ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::string TcpTestPeer::receive(unsigned int length, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string data;
    char buffer[4096];
    while (data.size() < length && waitReadable(fd_, deadline)) {
        // Never asks beyond the length, so later bytes stay in the socket for the next call.
        const size_t want = std::min<size_t>(sizeof buffer, length - data.size());
        const ssize_t n = ::recv(fd_, buffer, want, 0);
        if (n <= 0) {
            break;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    return data;
}

std::string TcpTestPeer::receiveUntil(const std::string& suffix, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string data;
    char byte;
    // Goes byte by byte so that nothing after the suffix is consumed. An empty suffix matches at
    // once and returns "".
    while ((data.size() < suffix.size() ||
            data.compare(data.size() - suffix.size(), suffix.size(), suffix) != 0) &&
           waitReadable(fd_, deadline)) {
        if (::recv(fd_, &byte, 1, 0) != 1) {
            break;
        }
        data += byte;
    }
    return data;
}

bool TcpTestPeer::waitForEnd(bool* reset, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    // Data that comes before the end is read and dropped.
    while (waitReadable(fd_, deadline)) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n == 0 || n < 0) {
            if (reset != nullptr) {
                *reset = n < 0 && errno == ECONNRESET;
            }
            return true;
        }
    }
    return false;
}

void TcpTestPeer::shutdownWrite()
{
    ::shutdown(fd_, SHUT_WR);
}

void TcpTestPeer::reset()
{
    if (fd_ >= 0) {
        // Linger on with zero seconds makes the close send a reset.
        linger abort{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    close();
}

void TcpTestPeer::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}
