#include "sim/RelayedDeviceNode.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace sim {

namespace {
// Larger than any record a node carries: a record read into less is cut.
constexpr size_t kChunk = 4096;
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
    thread_ = std::thread([this] { relay(); });
    return true;
}

void RelayedDeviceNode::stop()
{
    if (running_.exchange(false)) {
        const uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof(one));
        thread_.join();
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

void RelayedDeviceNode::pass(int from, int to, const char* direction)
{
    uint8_t buffer[kChunk];
    // A record socket tells the whole length of a record that does not fit.
    const ssize_t length = socketType_ == SOCK_SEQPACKET
                               ? ::recv(from, buffer, sizeof(buffer), MSG_TRUNC)
                               : ::read(from, buffer, sizeof(buffer));
    if (length <= 0) {
        if (from == peer_) {
            ::close(peer_);
            peer_ = -1;
        }
        return;
    }
    const ssize_t n = std::min<ssize_t>(length, static_cast<ssize_t>(sizeof(buffer)));
    if (!admit(buffer, static_cast<size_t>(n), static_cast<size_t>(length), direction) || to < 0) {
        return;
    }
    if (socketType_ == SOCK_SEQPACKET) {
        // A record goes in one piece or not at all.
        (void)::send(to, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
        return;
    }
    ssize_t done = 0;
    while (done < n) {
        const ssize_t written =
            ::send(to, buffer + done, static_cast<size_t>(n - done), MSG_NOSIGNAL);
        if (written <= 0) {
            break;
        }
        done += written;
    }
}

bool RelayedDeviceNode::admit(const uint8_t* data, size_t size, size_t length,
                              const char* direction)
{
    (void)length;
    log_.append(kind_ + " " + path_ + " " + direction + TransactionLog::hexBytes(data, size));
    return true;
}

void RelayedDeviceNode::relay()
{
    while (running_.load()) {
        pollfd fds[4] = {
            {wake_, POLLIN, 0}, {listener_, POLLIN, 0}, {lineEnd_, POLLIN, 0}, {peer_, POLLIN, 0}};
        const nfds_t count = peer_ >= 0 ? 4 : 3;
        if (::poll(fds, count, -1) < 0) {
            continue;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            return;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                if (peer_ >= 0) {
                    ::close(peer_);  // the newest peer takes the line over
                }
                peer_ = client;
            }
        }
        if ((fds[2].revents & (POLLIN | POLLHUP)) != 0) {
            pass(lineEnd_, peer_, "tx");
        }
        if (count == 4 && (fds[3].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            pass(peer_, lineEnd_, "rx");
        }
    }
}

}  // namespace sim
