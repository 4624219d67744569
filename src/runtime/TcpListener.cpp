#include "runtime/TcpListener.h"

#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/NetworkNamespace.h"
#include "runtime/TcpStream.h"

#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int TcpListener::open(unsigned short port, const char* netnsPath)
{
    if (netnsPath != nullptr && NetworkNamespace::enter(netnsPath) != 0) {
        // Listening in whatever namespace the thread is in would offer the
        // port on the wrong network.
        const int savedErrno = errno;
        CpuLog::getLog()->log(Log::Error, "TCP", static_cast<unsigned int>(savedErrno),
                              "Cannot enter network namespace %s for port %d: %s", netnsPath, port,
                              std::strerror(savedErrno));
        errno = savedErrno;
        return -1;
    }
    if (isValid()) {
        close();
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    setRawFileDescriptor(fd);
    const int reuse = 1;
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, kBacklog) != 0) {
        const int savedErrno = errno;
        close();
        errno = savedErrno;
        return -1;
    }
    // Port 0 lets the kernel choose; keep the port actually bound.
    sockaddr_in bound;
    socklen_t boundLength = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) == 0) {
        port = ntohs(bound.sin_port);
    }
    port_ = port;
    return 0;
}

TcpStream* TcpListener::acceptConnection()
{
    sockaddr_in peer;
    socklen_t length = sizeof peer;
    // Close-on-exec like every descriptor of the daemon.
    const int fd = ::accept4(getRawFileDescriptor(), reinterpret_cast<sockaddr*>(&peer), &length,
                             SOCK_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    // The tunnel watches its streams through select(), where one it cannot
    // watch would never be read; the BX3 server's epoll could, but a number
    // that high means the process is short of descriptors anyway.
    if (fd >= FD_SETSIZE) {
        ::close(fd);
        return nullptr;
    }
    SocketAddress peerAddress(&peer);
    TcpStream* stream = new TcpStream(fd, &peerAddress);
    if (stream->init() != 0) {
        delete stream;
        return nullptr;
    }
    return stream;
}

void TcpListener::reset(std::unique_ptr<TcpStream> stream)
{
    if (stream) {
        // Should the option be refused, the peer gets an orderly close
        // instead; refused it is all the same.
        (void)stream->setNoLingerSocketOption();
    }
}
