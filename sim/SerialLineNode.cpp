#include "sim/SerialLineNode.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace sim {

namespace {

struct Speed
{
    speed_t code;
    const char* text;
};

const Speed kSpeeds[] = {{B0, "0"},         {B200, "200"},     {B300, "300"},
                         {B600, "600"},     {B1200, "1200"},   {B1800, "1800"},
                         {B2400, "2400"},   {B4800, "4800"},   {B9600, "9600"},
                         {B19200, "19200"}, {B38400, "38400"}, {B57600, "57600"},
                         {B115200, "115200"}};

termios rawLine()
{
    termios t;
    memset(&t, 0, sizeof(t));
    cfmakeraw(&t);
    t.c_cflag |= CREAD | CLOCAL;
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    return t;
}

}  // namespace

SerialLineNode::SerialLineNode(const std::string& systemPath, TransactionLog& log)
    : path_(systemPath), log_(log), attributes_(rawLine())
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
        programEnd_ = ends[0];
        lineEnd_ = ends[1];
        struct stat status;
        if (::fstat(programEnd_, &status) == 0) {
            device_ = status.st_dev;
            inode_ = status.st_ino;
        }
    }
}

SerialLineNode::~SerialLineNode()
{
    stop();
    for (int fd : {programEnd_, lineEnd_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool SerialLineNode::start(const std::string& socketPath)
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
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

void SerialLineNode::stop()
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

int SerialLineNode::openDescriptor()
{
    return programEnd_ < 0 ? -1 : ::fcntl(programEnd_, F_DUPFD_CLOEXEC, 0);
}

bool SerialLineNode::owns(int fd) const
{
    struct stat status;
    return programEnd_ >= 0 && ::fstat(fd, &status) == 0 && status.st_dev == device_ &&
           status.st_ino == inode_;
}

termios SerialLineNode::getAttributes()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return attributes_;
}

void SerialLineNode::setAttributes(const termios& attributes)
{
    std::string line;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        attributes_ = attributes;
        line = "serial " + path_ + " " + describe(attributes);
    }
    log_.append(line);
}

std::string SerialLineNode::describe(const termios& attributes)
{
    const speed_t speed = cfgetospeed(&attributes);
    std::string text = "?";
    for (const Speed& s : kSpeeds) {
        if (s.code == speed) {
            text = s.text;
        }
    }
    const tcflag_t size = attributes.c_cflag & CSIZE;
    const char bits = size == CS5 ? '5' : size == CS6 ? '6' : size == CS7 ? '7' : '8';
    char parity = 'N';
    if ((attributes.c_cflag & PARENB) != 0) {
        const bool odd = (attributes.c_cflag & PARODD) != 0;
        if ((attributes.c_cflag & CMSPAR) != 0) {
            parity = odd ? 'M' : 'S';
        } else {
            parity = odd ? 'O' : 'E';
        }
    }
    const char stop = (attributes.c_cflag & CSTOPB) != 0 ? '2' : '1';
    return text + " " + bits + parity + stop;
}

void SerialLineNode::pass(int from, int to, const char* direction)
{
    uint8_t buffer[512];
    const ssize_t n = ::read(from, buffer, sizeof(buffer));
    if (n <= 0) {
        if (from == peer_) {
            ::close(peer_);
            peer_ = -1;
        }
        return;
    }
    log_.append("serial " + path_ + " " + direction +
                TransactionLog::hexBytes(buffer, static_cast<size_t>(n)));
    if (to >= 0) {
        ssize_t done = 0;
        while (done < n) {
            const ssize_t written = ::send(to, buffer + done, static_cast<size_t>(n - done), MSG_NOSIGNAL);
            if (written <= 0) {
                break;
            }
            done += written;
        }
    }
}

void SerialLineNode::relay()
{
    while (running_.load()) {
        pollfd fds[4] = {{wake_, POLLIN, 0}, {listener_, POLLIN, 0}, {lineEnd_, POLLIN, 0},
                         {peer_, POLLIN, 0}};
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
