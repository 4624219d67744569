/*
 * Keeps a network namespace alive through a forked child that unshares, raises loopback and then
 * blocks on a pipe; a second pipe tells the parent how that went. Work inside the namespace goes
 * through runInsideNetwork(), whose short-lived thread enters by the child's /proc file and is
 * joined before the call returns. The ip command is forked from such a thread and so inherits its
 * namespace.
 */
#include "support/TestNetworkNamespace.h"

#include "runtime/NetworkNamespace.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

TestNetworkNamespace::TestNetworkNamespace()
{
    int ready[2];
    int hold[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        return;
    }
    if (pipe2(hold, O_CLOEXEC) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    // Filled before the fork, so that the child has only system calls left to make.
    ifreq loopback;
    std::memset(&loopback, 0, sizeof loopback);
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);

    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls here: the test process has threads.
        close(ready[0]);
        // If the child kept its own copy of the write end, its read below would never see end of
        // file.
        close(hold[1]);
        char ok = 0;
        if (unshare(CLONE_NEWNET) == 0) {
            const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            if (fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &loopback) == 0) {
                // The flags were read first so that raising the interface keeps the others.
                loopback.ifr_flags |= IFF_UP;
                ok = ioctl(fd, SIOCSIFFLAGS, &loopback) == 0 ? 1 : 0;
            }
        }
        ssize_t ignored = write(ready[1], &ok, 1);
        (void)ignored;
        char byte;
        // Nothing is ever written to this pipe: the read blocks until the write end is closed,
        // which also happens when the test process dies.
        while (read(hold[0], &byte, 1) > 0) {
        }
        _exit(0);
    }
    // Without this a child that died before reporting would leave the read below waiting forever.
    close(ready[1]);
    close(hold[0]);
    char ok = 0;
    if (pid < 0 || read(ready[0], &ok, 1) != 1 || ok != 1) {
        close(ready[0]);
        // Closed before waitpid(): the child leaves its read loop only at end of file.
        close(hold[1]);
        if (pid > 0) {
            waitpid(pid, nullptr, 0);
        }
        return;
    }
    close(ready[0]);
    // Set only after the child reported success; isReady() and the destructor go by it.
    pid_ = pid;
    holdFd_ = hold[1];
    path_ = "/proc/" + std::to_string(pid) + "/ns/net";
}

TestNetworkNamespace::~TestNetworkNamespace()
{
    if (pid_ > 0) {
        // Releases the child, which the next line then reaps; the other order would wait forever.
        close(holdFd_);
        waitpid(pid_, nullptr, 0);
    }
}

bool TestNetworkNamespace::runInside(const std::function<void()>& function) const
{
    return runInsideNetwork(getPath(), function);
}

bool runInsideNetwork(const std::string& namespacePath, const std::function<void()>& function)
{
    bool entered = false;
    // Capturing by reference works because the thread is joined before this call returns.
    runOnOwnThread([&] {
        entered = NetworkNamespace::enter(namespacePath.c_str()) == 0;
        if (entered) {
            function();
        }
    });
    return entered;
}

bool TestNetworkNamespace::addLoopbackAddress(const char* address, unsigned int prefixLength) const
{
    // A prefix of 0 would shift a 32-bit value by 32 below, which is undefined.
    if (prefixLength == 0 || prefixLength > 32) {
        return false;
    }
    bool added = false;
    runInside([&] {
        // An alias label keeps the address apart from 127.0.0.1.
        ifreq request;
        std::memset(&request, 0, sizeof request);
        std::strncpy(request.ifr_name, "lo:zarn", IFNAMSIZ - 1);
        auto* inet = reinterpret_cast<sockaddr_in*>(&request.ifr_addr);
        inet->sin_family = AF_INET;
        if (inet_pton(AF_INET, address, &inet->sin_addr) != 1) {
            return;
        }
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return;
        }
        added = ioctl(fd, SIOCSIFADDR, &request) == 0;
        // The netmask shares its storage with the address, so it may be filled in only after the
        // address has been set.
        inet = reinterpret_cast<sockaddr_in*>(&request.ifr_netmask);
        inet->sin_family = AF_INET;
        // For prefix 16 the shift leaves 0xFFFF0000, that is 255.255.0.0.
        inet->sin_addr.s_addr = htonl(~0U << (32 - prefixLength));
        added = added && ioctl(fd, SIOCSIFNETMASK, &request) == 0;
        close(fd);
    });
    return added;
}

void runOnOwnThread(const std::function<void()>& function)
{
    std::thread thread(function);
    thread.join();
}

std::string threadNetwork()
{
    char target[64] = {};
    // readlink() adds no terminating null, so the string is built from the length.
    const ssize_t length = ::readlink("/proc/thread-self/ns/net", target, sizeof(target) - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

bool TestNetworkNamespace::ip(const std::vector<std::string>& arguments) const
{
    return runIp(getPath(), arguments);
}

bool runIp(const std::string& namespacePath, const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = {"ip"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        // These point into words, which must not change or go away before the exec.
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    // -1 does not count as a normal exit, so a failed fork makes the result false.
    int status = -1;
    const bool entered = runInsideNetwork(namespacePath, [&] {
        const pid_t child = fork();
        if (child == 0) {
            const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (null >= 0) {
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            // execv() returns only on failure, so the second path is tried next and 127 reports
            // that neither ran.
            execv("/sbin/ip", argv.data());
            execv("/bin/ip", argv.data());
            _exit(127);
        }
        if (child > 0) {
            waitpid(child, &status, 0);
        }
    });
    return entered && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool TestNetworkNamespace::addVethPair(const char* name, const TestNetworkNamespace& peer,
                                       const char* peerName) const
{
    const std::string peerPid = std::to_string(peer.pid());
    // The peer end is created directly in the namespace of that process, so it has to be raised
    // from there.
    return ip({"link", "add", name, "type", "veth", "peer", "name", peerName, "netns", peerPid}) &&
           ip({"link", "set", name, "up"}) && peer.ip({"link", "set", peerName, "up"});
}
