#pragma once

#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>

// In a child forked by a test, before its exec: the child gets `signal`
// when the test process dies, however that ends (a SIGKILL from CTest's
// time-out runs no destructor). `test` is the test's pid, read before the
// fork: a test that died before the request took effect ends the child at
// once. Only async-signal-safe calls. The signal comes when the thread that
// forked ends, so only a thread that lives as long as the test forks.
inline void endWithTest(pid_t test, int signal = SIGKILL)
{
    prctl(PR_SET_PDEATHSIG, signal);
    if (getppid() != test) {
        _exit(126);
    }
}
