/*
 * Broadcasts a clock's milliseconds over UDP at a fixed period. init opens the socket, and
 * processTimeSync, called repeatedly, sends once more than a period has passed since lastMark_;
 * without a socket it still moves the mark but sends nothing.
 */
#include "boards/BoardTimeSync.h"

#include "runtime/MonotonicTimer.h"
#include "runtime/NetworkNamespace.h"
#include "runtime/SocketAddress.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

BoardTimeSync::BoardTimeSync(Timer* clock)
{
    setClock(clock);
}

BoardTimeSync::~BoardTimeSync() = default;

void BoardTimeSync::setClock(Timer* clock)
{
    clock_ = clock != nullptr ? clock : MonotonicTimer::getInstance();
}

int BoardTimeSync::openSocket()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) {
        return -1;
    }
    const int enable = 1;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    any.sin_port = 0;
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &enable, sizeof(enable)) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof(any)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int BoardTimeSync::init(const char* namespacePath)
{
    // Dropped first, so a failed init leaves no socket behind.
    socket_.reset();
    int fd = -1;
    // A socket stays in the namespace it was created in, so only the opening has to run inside.
    if (namespacePath == nullptr) {
        fd = openSocket();
    } else if (NetworkNamespace::runInside(namespacePath, [&fd] { fd = openSocket(); }) != 0) {
        return -1;
    }
    if (fd < 0) {
        return -1;
    }
    socket_ = std::make_unique<FileDescriptor>(fd);
    return 0;
}

void BoardTimeSync::processTimeSync()
{
    const uint32_t now = clock_->getTimeMs();
    // Unsigned difference: a wrapped clock looks far ahead and sends at once.
    if (now - lastMark_ <= kPeriodMs) {
        return;
    }
    // Rounded down to a whole period, so a late call does not shift the later ones: with a period
    // of 1000, a call at 2345 marks 2000 and the next datagram is due from 3001.
    lastMark_ = now / kPeriodMs * kPeriodMs;
    // The time goes out lowest byte first: 0x12345678 as 78 56 34 12.
    const uint8_t datagram[kDatagramSize] = {
        0x01,
        static_cast<uint8_t>(now),
        static_cast<uint8_t>(now >> 8),
        static_cast<uint8_t>(now >> 16),
        static_cast<uint8_t>(now >> 24),
        0x00,
    };
    if (!socket_) {
        return;
    }
    const sockaddr_in target = SocketAddress(kBroadcastAddress, kPort).getRawAddress();
    // A datagram that cannot go out is simply missed; the next follows.
    (void)::sendto(socket_->getRawFileDescriptor(), datagram, sizeof(datagram), 0,
                   reinterpret_cast<const sockaddr*>(&target), sizeof(target));
}
