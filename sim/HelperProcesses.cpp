#include "sim/HelperProcesses.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace sim {

namespace {

// Where the watchdog keeps the pipe's read end.
constexpr int kLifelineFd = 3;
// How long the watchdog waits at most for the program's children to be
// handed on (1 ms ticks).
constexpr int kReparentTicks = 5000;

// The watchdog's body, in a child of a program that may run threads: only
// async-signal-safe calls up to the end.
[[noreturn]] void watch(int readEnd, int writeEnd, pid_t program)
{
    ::setpgid(0, 0);
    ::close(writeEnd);
    // Nothing of the program's stays open here but the pipe: no listener,
    // connection or output file of it outlives it through the watchdog.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (readEnd != kLifelineFd) {
        ::dup2(readEnd, kLifelineFd);
    }
    if (null >= 0) {
        for (int standard = 0; standard < kLifelineFd; ++standard) {
            ::dup2(null, standard);
        }
    }
    ::close_range(kLifelineFd + 1, ~0U, 0);
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(kLifelineFd, &byte, 1);
        if (got == 0 || (got < 0 && errno != EINTR)) {
            break;
        }
    }
    const timespec tick{0, 1000000};
    for (int i = 0; i < kReparentTicks && ::getppid() == program; ++i) {
        ::nanosleep(&tick, nullptr);
    }
    // The whole group, this process last.
    ::kill(0, SIGKILL);
    ::_exit(0);
}

}  // namespace

HelperProcesses& HelperProcesses::get()
{
    static HelperProcesses helpers;
    return helpers;
}

pid_t HelperProcesses::group() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return group_;
}

pid_t HelperProcesses::watchdog()
{
    if (tried_) {
        return group_;
    }
    tried_ = true;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return -1;
    }
    const pid_t program = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        watch(ends[0], ends[1], program);
    }
    ::close(ends[0]);
    if (pid < 0) {
        ::close(ends[1]);
        return -1;
    }
    // Both sides set the group: whichever comes first, a helper forked
    // right after finds it.
    ::setpgid(pid, pid);
    lifeline_ = ends[1];
    group_ = pid;
    return group_;
}

pid_t HelperProcesses::forkHelper()
{
    pid_t group = -1;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        group = watchdog();
    }
    const pid_t program = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (group > 0) {
            ::setpgid(0, group);
        }
        // The program died before this joined: the sweep may have passed.
        if (::getppid() != program) {
            ::_exit(126);
        }
        return 0;
    }
    if (pid > 0 && group > 0) {
        ::setpgid(pid, group);
    }
    return pid;
}

}  // namespace sim
