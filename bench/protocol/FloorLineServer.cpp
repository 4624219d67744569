/*
 * Answers newline-terminated input on loopback with a fixed line from a single thread, so its cost
 * is little more than the socket calls. start() opens the descriptors and launches run(), which
 * multiplexes the listener, the wake-up eventfd and the accepted connections through one epoll
 * set. Only run() touches the connection map, so it needs no lock; running_ and the eventfd are
 * how stop() reaches the thread. stop() joins before it closes the shared descriptors.
 */
#include "protocol/FloorLineServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <unordered_map>

namespace {
constexpr char kReply[] = "pr /BENCH.Value=0000000000000000000000\r\n";
// sizeof counts the terminating NUL, hence the minus one: 16 characters up to the equals sign, 22
// zeros and CR LF make 40.
static_assert(sizeof kReply - 1 == FloorLineServer::kReplyLength, "the floor answers 40 bytes");
constexpr int kMaxEvents = 64;
constexpr std::size_t kReadSize = 16384;

void sendAll(int fd, const std::string& bytes)
{
    if (!bytes.empty()) {
        // A short write loses the rest: the floor never waits for a peer.
        (void)::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
}
}  // namespace

FloorLineServer::~FloorLineServer()
{
    stop();
}

bool FloorLineServer::start(unsigned short port)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, SOMAXCONN) != 0) {
        // Descriptors opened before a failure stay in the members; stop(), which the destructor
        // also calls, closes them even if no thread was started.
        return false;
    }
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wakeUp_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ < 0 || wakeUp_ < 0) {
        return false;
    }
    for (int fd : {listener_, wakeUp_}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    }
    // Set before the thread exists, or run() could see false and return at once.
    running_.store(true);
    thread_ = std::thread([this] { run(); });
    return true;
}

void FloorLineServer::stop()
{
    if (thread_.joinable()) {
        // Cleared before the eventfd is written, so the woken thread finds it false; epoll_wait
        // has no timeout and would otherwise keep join() waiting.
        running_.store(false);
        const uint64_t one = 1;
        (void)::write(wakeUp_, &one, sizeof one);
        thread_.join();
    }
    for (int* fd : {&listener_, &epoll_, &wakeUp_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void FloorLineServer::run()
{
    // Named, so that the benchmark can find its CPU time.
    pthread_setname_np(pthread_self(), kThreadName);
    // Per connection: the bytes of a line not yet complete.
    std::unordered_map<int, std::string> partial;
    std::string replies;
    std::string fanOut;
    char buffer[kReadSize];
    epoll_event events[kMaxEvents];
    while (running_.load()) {
        const int ready = ::epoll_wait(epoll_, events, kMaxEvents, -1);
        for (int i = 0; i < ready; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wakeUp_) {
                continue;
            }
            if (fd == listener_) {
                const int peer =
                    ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (peer >= 0) {
                    const int one = 1;
                    ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    epoll_event event{};
                    event.events = EPOLLIN;
                    event.data.fd = peer;
                    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, peer, &event);
                    // Creates an empty entry, so a connection that has sent nothing yet still gets
                    // the fan-out and is closed at the end.
                    partial[peer];
                }
                continue;
            }
            // Polling is level-triggered: bytes beyond the 16384 read here are reported again by
            // the next epoll_wait.
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
                ::close(fd);
                // The kernel may reuse the descriptor number, and a new connection must not
                // inherit the old one's unfinished line.
                partial.erase(fd);
                continue;
            }
            std::string& line = partial[fd];
            replies.clear();
            fanOut.clear();
            for (ssize_t k = 0; k < n; ++k) {
                if (buffer[k] != '\n') {
                    line.push_back(buffer[k]);
                    continue;
                }
                replies.append(kReply, kReplyLength);
                // The sender of a SET gets its reply and the fan-out line: two GETs and one SET in
                // one read bring it 120 + 40 bytes, and the other connections 40 each.
                if (line.compare(0, 3, "SET") == 0) {
                    fanOut.append(kReply, kReplyLength);
                }
                line.clear();
            }
            sendAll(fd, replies);
            for (auto& connection : partial) {
                sendAll(connection.first, fanOut);
            }
        }
    }
    for (auto& connection : partial) {
        ::close(connection.first);
    }
}
