// Keeps a program's log in a file of the sandbox, as the device's syslog
// does (tools/run): the syslog datagrams sent to a socket, or the lines of
// standard input, one line each in a file that rotates as the chassis's
// transaction log does ("<file>.1" holds the older part).
//
//   log-file <file> [--socket <path>] [--echo]
//
// --socket binds a datagram socket at the path (the daemon's "/dev/log"
// under its system root) and ends on SIGTERM, once it has kept the lines
// already queued; without it the program ends with its input. --echo also
// prints each line on standard output. Either way it ends when the program
// that started it ends.
#include "sim/TransactionLog.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// A datagram of the daemon's log is at most this long.
constexpr size_t kDatagramSize = 2048;

// "<13>Mar  1 10:00:00 core[12]: text": the priority is for a syslog
// reader, not a person.
std::string lineOf(const char* data, size_t length)
{
    std::string line(data, length);
    if (!line.empty() && line[0] == '<') {
        const std::string::size_type end = line.find('>');
        if (end != std::string::npos && end < 5) {
            line.erase(0, end + 1);
        }
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\0')) {
        line.pop_back();
    }
    return line;
}

void keep(sim::TransactionLog& log, const std::string& line, bool echo)
{
    log.append(line);
    if (echo) {
        std::cout << line << std::endl;
    }
}

int bindSocket(const std::string& path)
{
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path)) {
        std::cerr << "log-file: socket path too long: " << path << "\n";
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ::unlink(path.c_str());
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        std::cerr << "log-file: cannot listen at " << path << ": " << std::strerror(errno) << "\n";
        return -1;
    }
    return fd;
}

volatile sig_atomic_t stopping = 0;

void stop(int)
{
    stopping = 1;
}

int keepDatagrams(sim::TransactionLog& log, const std::string& path, bool echo)
{
    // SIGTERM comes when the daemon ended (or the run stops): what it sent
    // last still waits in the queue. Taken only while waiting, so that a
    // stop never falls between the check and the wait.
    sigset_t term;
    sigset_t waiting;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, &waiting);
    struct sigaction action
    {
    };
    action.sa_handler = stop;
    sigaction(SIGTERM, &action, nullptr);
    const int fd = bindSocket(path);
    if (fd < 0) {
        return 1;
    }
    char buffer[kDatagramSize];
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        if (::ppoll(&readable, 1, nullptr, &waiting) < 0 && errno != EINTR) {
            return 1;
        }
        ssize_t got;
        while ((got = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0) {
            keep(log, lineOf(buffer, static_cast<size_t>(got)), echo);
        }
        if (got < 0 && errno != EAGAIN && errno != EINTR) {
            return 1;
        }
        if (stopping) {
            return 0;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string file;
    std::string socketPath;
    bool echo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--echo") {
            echo = true;
        } else if (argument == "--socket" && i + 1 < argc) {
            socketPath = argv[++i];
        } else if (file.empty() && !argument.empty() && argument[0] != '-') {
            file = argument;
        } else {
            file.clear();
            break;
        }
    }
    if (file.empty()) {
        std::cerr << "usage: log-file <file> [--socket <path>] [--echo]\n";
        return 2;
    }
    // Never outlives the run that reads it.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) {
        return 0;
    }
    sim::TransactionLog log(file);
    if (!socketPath.empty()) {
        return keepDatagrams(log, socketPath, echo);
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        keep(log, line, echo);
    }
    return 0;
}
