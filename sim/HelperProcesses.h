#pragma once

#include <sys/types.h>

#include <mutex>

namespace sim {

// The programs the simulated chassis starts (a board's in.tftpd) end with
// the program the chassis runs in, however that ends: a SIGKILL runs no
// destructor that could stop them.
//
// Every helper joins one process group, led by a watchdog process that the
// first helper's start forks. The watchdog reads a pipe whose write end only
// this program holds (close-on-exec, so no program it runs keeps it); when
// the program dies, the pipe reads end of file and the watchdog kills the
// whole group, itself included. It waits for its own reparenting first: a
// program's exit closes its descriptors before it hands its children on, so
// a helper forked in between, which looks for the same change after it has
// joined the group, either is in the group when it is swept or ends itself.
class HelperProcesses
{
public:
    static HelperProcesses& get();

    // fork() for a helper: in the child (0) the group is joined already and
    // the child goes on with its own async-signal-safe code up to its exec;
    // in the program, the child's pid, or -1 when fork failed. Without a
    // watchdog (it could not be started) the child stays in the program's
    // group, as before.
    pid_t forkHelper();

    // The helpers' group (the watchdog's pid); -1 before the first helper or
    // when the watchdog could not be started.
    pid_t group() const;

    HelperProcesses(const HelperProcesses&) = delete;
    HelperProcesses& operator=(const HelperProcesses&) = delete;

private:
    HelperProcesses() = default;
    // Under mutex_: the watchdog's pid, started at the first call.
    pid_t watchdog();

    mutable std::mutex mutex_;
    pid_t group_ = -1;
    bool tried_ = false;
    // The write end, held open for the program's whole life.
    int lifeline_ = -1;
};

}  // namespace sim
