/*
 * Carries datagrams to and from one board over a connected UDP socket. The constructor makes the
 * socket, inside a network namespace if one is named, then sets its time-out and peer. A failure
 * in making it or in setting the time-out leaves socket_ null, which send and receive test before
 * each use.
 */
#include "fwp2/Udptransceiver.h"

#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/NetworkNamespace.h"
#include "runtime/SocketAddress.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kLogTag = "FWP2";

unsigned errnoCode()
{
    return static_cast<unsigned>(errno);
}

}  // namespace

// makeSocket is static and runs before address_ and port_ are set, so it must not need them.
// configure reads both and therefore waits for the constructor's body.
Udptransceiver::Udptransceiver(const IpV4Address& address, std::uint16_t port,
                               const char* netnsPath, long timeoutSeconds)
    : socket_(makeSocket(netnsPath)), address_(address), port_(port)
{
    if (socket_ != nullptr && !configure(timeoutSeconds)) {
        socket_.reset();
    }
}

Udptransceiver::~Udptransceiver() = default;

std::unique_ptr<FileDescriptor> Udptransceiver::makeSocket(const char* netnsPath)
{
    int fd = -1;
    int error = 0;
    auto make = [&] {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        // errno belongs to the thread, and this may run on another one, so its value is carried
        // out in a variable.
        error = errno;
    };
    if (netnsPath == nullptr) {
        make();
    } else if (NetworkNamespace::runInside(netnsPath, make) != 0) {
        // Never a socket in the caller's network instead.
        CpuLog::getLog()->log(Log::Error, kLogTag, errnoCode(),
                              "Can't enter network namespace %s: %s", netnsPath,
                              std::strerror(errno));
        return nullptr;
    }
    if (fd < 0) {
        CpuLog::getLog()->log(Log::Error, kLogTag, static_cast<unsigned>(error),
                              "Can't create socket: %s", std::strerror(error));
        return nullptr;
    }
    return std::make_unique<FileDescriptor>(fd);
}

bool Udptransceiver::configure(long timeoutSeconds)
{
    const int fd = socket_->getRawFileDescriptor();
    timeval timeout{};
    // Without this limit a lost datagram would block the receiver for good. Zero seconds means no
    // limit to the socket, not an immediate return.
    timeout.tv_sec = timeoutSeconds;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) {
        CpuLog::getLog()->log(Log::Error, kLogTag, errnoCode(),
                              "Can't set the receive time-out: %s", std::strerror(errno));
        return false;
    }
    const sockaddr_in peer = SocketAddress(address_, port_).getRawAddress();
    // Connected: only the board's own datagrams are received. A socket that
    // cannot connect is kept; its sends fail.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        CpuLog::getLog()->log(Log::Error, kLogTag, errnoCode(), "Connect to %s:%u failed: %s",
                              address_.getAsString().c_str(), static_cast<unsigned>(port_),
                              std::strerror(errno));
    }
    return true;
}

int Udptransceiver::send(const char* data, unsigned size)
{
    if (socket_ == nullptr) {
        return -1;
    }
    ssize_t sent;
    // A signal can interrupt the call before anything is sent; that is no failure of the
    // transport, so it is tried again.
    do {
        sent = ::send(socket_->getRawFileDescriptor(), data, size, 0);
    } while (sent < 0 && errno == EINTR);
    return static_cast<int>(sent);
}

int Udptransceiver::receive(char* buffer, unsigned capacity)
{
    if (socket_ == nullptr) {
        return -1;
    }
    ssize_t received;
    // Each retry after a signal starts the time-out anew, so the whole wait can exceed it. A
    // datagram longer than the capacity is cut to fit, and an empty one gives 0, not -1.
    do {
        received = ::recv(socket_->getRawFileDescriptor(), buffer, capacity, 0);
    } while (received < 0 && errno == EINTR);
    return static_cast<int>(received);
}
