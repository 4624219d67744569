/*
 * Talks to the simulated chassis over a Unix stream socket inside the sandbox. send() opens a
 * fresh connection, writes one command line, gathers bytes until a line end or the deadline, and
 * closes again. peek() builds on it and turns an "ok <hex>" reply into a number. Failures raise
 * nothing: they come back as "" from send() and therefore as -1 from peek().
 */
#include "ChassisControl.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

ChassisControl::ChassisControl(const std::string& sandbox) : path_(sandbox + "/sim/control.sock") {}

std::string ChassisControl::send(const std::string& command, int timeoutMs) const
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The >= leaves room for the terminating zero that the copy below includes.
    if (path_.size() >= sizeof(address.sun_path)) {
        return "";
    }
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return "";
    }
    std::string reply;
    const std::string line = command + "\n";
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
        // No alias of the clock: the suite's files have their own.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (reply.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            // Slices of 50 ms let the loop look at the deadline while the chassis is silent.
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 50) != 1) {
                continue;
            }
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof(buffer));
            if (n <= 0) {
                break;
            }
            reply.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    // A part line, cut off by the deadline or a close, counts as no reply.
    const size_t end = reply.find('\n');
    return end == std::string::npos ? "" : reply.substr(0, end);
}

int ChassisControl::peek(const std::string& bus, const std::string& chip,
                         const std::string& reg) const
{
    const std::string reply = send("peek " + bus + " " + chip + " " + reg);
    if (reply.compare(0, 3, "ok ") != 0) {
        return -1;
    }
    char* end = nullptr;
    const long value = std::strtol(reply.c_str() + 3, &end, 16);
    // "ok 2F" gives 47; "ok " without digits or "ok 2G" gives -1.
    return end != reply.c_str() + 3 && *end == '\0' ? static_cast<int>(value) : -1;
}
