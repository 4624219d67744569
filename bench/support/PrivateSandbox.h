#pragma once

#include "runtime/SystemRoot.h"

#include <net/if.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

// Moves the process into a network namespace of its own, where only
// loopback exists (up); without root, inside a user namespace in which it
// is root, so that it may make further namespaces. Before any thread exists.
inline bool enterPrivateNetwork()
{
    const bool root = geteuid() == 0;
    const std::string uid = std::to_string(geteuid());
    const std::string gid = std::to_string(getegid());
    if (::unshare(root ? CLONE_NEWNET : CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        std::perror("unshare");
        return false;
    }
    if (!root) {
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &loopback) == 0 &&
                    (loopback.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &loopback) == 0);
    if (fd >= 0) {
        ::close(fd);
    }
    if (!up) {
        std::perror("loopback");
    }
    return up;
}

// A network of the process's own (enterPrivateNetwork), and the root of every
// system path a fresh directory, so that neither ports nor files reach the
// host. The directory, or "" when either failed (said on standard error).
inline std::string enterPrivateSandbox(const char* program)
{
    if (!enterPrivateNetwork()) {
        std::fprintf(stderr, "%s needs a network namespace of its own\n", program);
        return std::string();
    }
    char pattern[] = "/tmp/zarn-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return std::string();
    }
    bxr::SystemRoot::set(pattern);
    return pattern;
}
