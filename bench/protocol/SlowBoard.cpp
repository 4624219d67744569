/*
 * Emulates a board that answers each command after a fixed delay, over a real TCP connection on
 * loopback. Starting it creates both ends of the connection: one thread plays the board and writes
 * replies, while another feeds whatever arrives at the daemon end into the mounted device. Both
 * threads run until the shared running flag clears or their socket ends, and stopping joins them
 * before the board's descriptor is closed.
 */
#include "protocol/SlowBoard.h"

#include "boards/ConnectableDevice.h"
#include "boards/MountedDevice.h"
#include "runtime/SocketAddress.h"
#include "runtime/TcpStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {
// Upper bound on one wait for input, so an idle thread rechecks running_ at least about every 50
// ms.
constexpr int kPollMs = 50;

int loopbackSocket(unsigned short port, bool listening)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const bool ready =
        listening ? ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                        ::listen(fd, 1) == 0
                  : ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (!ready) {
        ::close(fd);
        return -1;
    }
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}
}  // namespace

class SlowBoard::Link : public ConnectableDevice
{
public:
    Link() : ConnectableDevice(ConnectionStateCounted) {}
    const char* getId() const override { return "BENCH"; }
    void adopt(int fd, unsigned short port)
    {
        SocketAddress peer("127.0.0.1", port);
        setTcpStream(std::make_shared<TcpStream>(fd, &peer));
    }
};

// device_ receives the raw pointer from link_, so link_ has to be declared ahead of device_ in the
// class: members initialize in declaration order.
SlowBoard::SlowBoard()
    : link_(std::make_unique<Link>()),
      device_(std::make_shared<MountedDevice>("MNT", link_.get(), nullptr))
{}

SlowBoard::~SlowBoard()
{
    stop();
}

std::shared_ptr<Bx3Node> SlowBoard::node() const
{
    return device_;
}

bool SlowBoard::start(unsigned short port, std::chrono::microseconds delay)
{
    delay_ = delay;
    const int listener = loopbackSocket(port, true);
    if (listener < 0) {
        return false;
    }
    // One thread can connect before accepting because the kernel completes the handshake into the
    // listen backlog.
    const int daemonSide = loopbackSocket(port, false);
    boardFd_ = daemonSide >= 0 ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    ::close(listener);
    if (boardFd_ < 0) {
        if (daemonSide >= 0) {
            ::close(daemonSide);
        }
        return false;
    }
    link_->adopt(daemonSide, port);
    running_.store(true);
    board_ = std::thread([this] { answer(boardFd_); });
    reader_ = std::thread([this, daemonSide] { read(daemonSide); });
    return true;
}

void SlowBoard::stop()
{
    running_.store(false);
    // Join before closing: a closed descriptor number could be reused while answer() still polls
    // it. The wait can include the delays of commands already buffered.
    for (std::thread* thread : {&board_, &reader_}) {
        if (thread->joinable()) {
            thread->join();
        }
    }
    if (boardFd_ >= 0) {
        ::close(boardFd_);
        boardFd_ = -1;
    }
}

void SlowBoard::answer(int fd)
{
    std::string received;
    char chunk[4096];
    while (running_.load()) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, kPollMs) != 1) {
            continue;
        }
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            return;
        }
        received.append(chunk, static_cast<std::size_t>(n));
        std::size_t end;
        // One recv may hold several commands or part of one; an unfinished tail stays in received
        // for the next pass. Delays add up: three buffered commands at 10 ms each put the last
        // reply about 30 ms out.
        while ((end = received.find("\r\n")) != std::string::npos) {
            // "SSSS#GET /path.name"
            const std::string line = received.substr(0, end);
            received.erase(0, end + 2);
            const std::size_t space = line.find(' ');
            if (line.size() < 5 || space == std::string::npos) {
                continue;
            }
            std::this_thread::sleep_for(delay_);
            // "0012#GET /a.b" yields "{0012", "pr /a.b=1" and "}", each ended by CRLF. The size
            // check above guarantees the four leading characters echoed here.
            const std::string reply =
                "{" + line.substr(0, 4) + "\r\npr " + line.substr(space + 1) + "=1\r\n}\r\n";
            if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) !=
                static_cast<ssize_t>(reply.size())) {
                return;
            }
        }
    }
}

void SlowBoard::read(int fd)
{
    char chunk[4096];
    while (running_.load()) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, kPollMs) != 1) {
            continue;
        }
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            return;
        }
        device_->processRawData(chunk, static_cast<unsigned int>(n));
    }
}
