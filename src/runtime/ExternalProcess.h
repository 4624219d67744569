#pragma once

#include <string>
#include <vector>

class Log;

// Starts an external program (fork and execv), optionally silenced and tied
// to the daemon's life, then waits for it or signals it. The program gets
// descriptors 0, 1 and 2 and nothing else of the daemon's.
//
// The program path is a system path: it is resolved under the system root,
// so a simulation or a test runs its stand-in instead of the host's program.
class ExternalProcess
{
public:
    ExternalProcess() = default;
    ExternalProcess(const ExternalProcess&) = delete;
    ExternalProcess& operator=(const ExternalProcess&) = delete;

    // argv[0] is the program's own name; the vector ends with a null. 0 when
    // the child was created, -1 when fork failed. Whether execv succeeded
    // shows in the exit status: a child that could not run the program
    // exits with 1 (the failure is logged).
    [[nodiscard]] int start(const char* path, char* const argv[]);

    // start(path, {args..., null}); every argument is a text.
    template <typename... Args>
    [[nodiscard]] int run(const char* path, const Args&... args)
    {
        std::vector<char*> argv{const_cast<char*>(text(args))...};
        argv.push_back(nullptr);
        return start(path, argv.data());
    }

    // For the next start: standard output and error to "/dev/null".
    void setRedierctToDevNull(bool redirect) { redirectToDevNull_ = redirect; }
    // For the next start: the child gets SIGHUP when the daemon dies. The
    // kernel sends it when the thread that started the child ends, so only
    // a thread that outlives its child (one that waits for it) sets this.
    void setKillOnParentExit(bool kill) { killOnParentExit_ = kill; }
    // For the next start: the child's standard output goes to fd (-1: the
    // daemon's own). The caller keeps and closes fd.
    void setStandardOutput(int fd) { standardOutput_ = fd; }

    // Non-blocking: true once the child was reaped (or there is no child to
    // wait for), false while it runs.
    bool hasExited();
    // Blocks until the child ends. 0, or -1 when there was nothing to wait
    // for.
    [[nodiscard]] int waitForExit();

    // The child's exit code. A child ended by a signal did not succeed: it
    // reports 128 + the signal number, never 0.
    int getLastExitStatus() const;

    int getPid() const { return pid_; }

    // kill(pid, signal); -1 (ESRCH) before start and after the child was
    // reaped, when the number may already name another process.
    int sendSignal(unsigned char signal);

    // The log of start's messages; null: the main log.
    static Log* log;

private:
    static const char* text(const char* value) { return value; }
    static const char* text(const std::string& value) { return value.c_str(); }

    bool redirectToDevNull_ = false;
    bool killOnParentExit_ = false;
    int standardOutput_ = -1;
    int pid_ = 0;
    int lastStatus_ = 0;
    bool reaped_ = false;
};
