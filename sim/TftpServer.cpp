/*
 * Runs a TFTP server as a child process and reports success only once its port is seen to be in
 * use. Each mode change stops the old child, starts a new one with the arguments for that mode,
 * and polls until the child exits, the port is bound or time runs out. The child's pid is the
 * shared state: -1 means that there is nothing to signal or reap.
 */
#include "sim/TftpServer.h"

#include "runtime/NetworkNamespace.h"
#include "sim/HelperProcesses.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>
#include <vector>

namespace sim {

namespace {

// 150 polls of 20 ms give the server about 3 seconds, plus the time of the probes.
constexpr std::chrono::milliseconds kStartPoll{20};
constexpr unsigned kStartPolls = 150;

}  // namespace

TftpServer::TftpServer(std::string address, std::string folder, std::string netnsPath)
    : address_(std::move(address)), folder_(std::move(folder)), netnsPath_(std::move(netnsPath))
{}

TftpServer::~TftpServer()
{
    stop();
}

bool TftpServer::setMode(Mode mode)
{
    // The old server must be gone first: it holds the port, and portTaken would take it for the
    // new one.
    stop();
    mode_ = mode;
    if (mode == Mode::Off) {
        return true;
    }
    if (start(mode == Mode::WritesRefused)) {
        return true;
    }
    // A failed start leaves no server behind, so getMode must say Off.
    mode_ = Mode::Off;
    return false;
}

void TftpServer::stop()
{
    // This guard matters beyond saving a call: kill with pid -1 signals every process it may
    // reach, and 0 the whole process group.
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Waiting reaps the child, so no zombie stays and its socket is closed on return. A signal may
    // interrupt the wait, which is then resumed.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

bool TftpServer::start(bool refuseWrites)
{
    if (::access(kProgram, X_OK) != 0) {
        return false;
    }
    const passwd* user = ::getpwuid(::getuid());
    const std::string userName = user != nullptr ? user->pw_name : "root";
    // Outside the served folder: the chroot would not find it, and the
    // server reads its rules before it enters the folder.
    const std::string rules = folder_ + ".rules";
    if (refuseWrites) {
        // The pattern matches any file name, and the rule applies to write requests only, so reads
        // still work.
        std::ofstream(rules) << "Pa .*\n";
    }
    std::vector<std::string> arguments = {"in.tftpd",  "--foreground",  "--listen", "--create",
                                          "--secure",  "--permissive",  "--user",   userName,
                                          "--address", address_ + ":69"};
    if (refuseWrites) {
        arguments.push_back("--map-file");
        arguments.push_back(rules);
    }
    arguments.push_back(folder_);
    // The pointers lead into the strings of arguments, which must not change from here on. The
    // list is built before the fork because a child forked from a threaded program should not
    // allocate memory.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
        argv.push_back(&argument[0]);
    }
    argv.push_back(nullptr);

    const int netns = netnsPath_.empty() ? -1 : ::open(netnsPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (!netnsPath_.empty() && netns < 0) {
        return false;
    }
    // A helper: it ends with this program even when that is killed.
    const pid_t pid = HelperProcesses::get().forkHelper();
    if (pid == 0) {
        // Only the server's process enters the boards' network.
        if (netns >= 0 && ::setns(netns, CLONE_NEWNET) != 0) {
            ::_exit(126);
        }
        // The simulation's own descriptors (board connections, listeners)
        // must not live on in the server.
        ::close_range(3, ~0U, 0);
        ::execv(kProgram, argv.data());
        ::_exit(127);
    }
    // Closed before the fork's result is checked, so a failed fork does not leak it.
    if (netns >= 0) {
        ::close(netns);
    }
    if (pid < 0) {
        return false;
    }
    pid_ = pid;
    for (unsigned poll = 0; poll < kStartPolls; ++poll) {
        int status = 0;
        // An early exit, such as 126 for the namespace or 127 for the program, ends the wait at
        // once. The child is reaped by this call, so its pid is dropped before the system can
        // reuse it.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        if (portTaken()) {
            return true;
        }
        std::this_thread::sleep_for(kStartPoll);
    }
    // Still running but never bound: it is ended, not left half started.
    stop();
    return false;
}

bool TftpServer::portTaken() const
{
    bool taken = false;
    auto probe = [&] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return;
        }
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(kPort);
        // Only EADDRINUSE counts as taken. Other failures, such as a missing address or no right
        // to bind a low port, say nothing about the server.
        if (::inet_pton(AF_INET, address_.c_str(), &local.sin_addr) == 1 &&
            ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            taken = errno == EADDRINUSE;
        }
        ::close(fd);
    };
    if (netnsPath_.empty()) {
        probe();
    } else if (NetworkNamespace::runInside(netnsPath_.c_str(), probe) != 0) {
        return false;
    }
    return taken;
}

}  // namespace sim
