#include "runtime/ExternalProcess.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/SystemRoot.h"

// Looked up on first use, not during static initialisation: the pool must
// not connect before the program has set its system root.
Log* ExternalProcess::log = nullptr;

namespace {

constexpr const char* kTag = "ExternalProcess";
constexpr size_t kCommandTextSize = 1024;
constexpr int kExecFailedExitCode = 1;
constexpr int kSignalledExitBase = 128;
// Where a child without /proc stops looking for descriptors to close.
constexpr rlim_t kMaxDescriptors = 65536;

Log* processLog()
{
    return ExternalProcess::log != nullptr ? ExternalProcess::log : CpuLog::getLog();
}

// One entry of getdents64, as the kernel lays it out.
struct DirectoryEntry
{
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Marks every descriptor above standard error close-on-exec, the hard way:
// for a kernel without close_range's flag. Raw getdents64 on /proc/self/fd
// (opendir would allocate); without /proc, every number up to the limit.
void closeAllOnExecByListing()
{
    const int directory = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        rlimit limit{};
        const rlim_t end = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < kMaxDescriptors
                               ? limit.rlim_cur
                               : kMaxDescriptors;
        for (rlim_t fd = STDERR_FILENO + 1; fd < end; ++fd) {
            fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        }
        return;
    }
    alignas(DirectoryEntry) char buffer[1024];
    for (;;) {
        const long got = syscall(SYS_getdents64, directory, buffer, sizeof(buffer));
        if (got <= 0) {
            break;
        }
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + at);
            int fd = 0;
            bool number = entry->name[0] != '\0';
            for (const char* digit = entry->name; *digit != '\0'; ++digit) {
                number = number && *digit >= '0' && *digit <= '9';
                fd = fd * 10 + (*digit - '0');
            }
            if (number && fd > STDERR_FILENO && fd != directory) {
                fcntl(fd, F_SETFD, FD_CLOEXEC);
            }
            at += entry->length;
        }
    }
    close(directory);
}

// Nothing but the standard descriptors reaches the program: not the
// daemon's listeners and connections, nor what a library opened without
// close-on-exec (asio's sockets, for one). Marked rather than closed, so
// that the error pipe still reports a failed execv.
void closeAllOnExec()
{
    if (close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        closeAllOnExecByListing();
    }
}

// Everything here runs between fork and exec: only async-signal-safe calls,
// and no return into the daemon's code. The child of a multi-threaded
// process may find any lock (the heap's, the log's) held forever.
[[noreturn]] void runChild(const char* program, char* const argv[], const char* devNull,
                           int standardOutput, bool killOnParentExit, pid_t parent, int errorPipe)
{
    if (devNull != nullptr) {
        const int fd = open(devNull, O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            if (fd > STDERR_FILENO) {
                close(fd);
            }
        }
    }
    if (standardOutput >= 0) {
        dup2(standardOutput, STDOUT_FILENO);
    }
    // The daemon's blocked real-time signals and ignored SIGPIPE would
    // otherwise be inherited by the program; so would a SIGHUP ignored by
    // whoever started the daemon (nohup), which would leave the child
    // deaf to the daemon's death.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaultAction;
    std::memset(&defaultAction, 0, sizeof(defaultAction));
    defaultAction.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &defaultAction, nullptr);
    sigaction(SIGHUP, &defaultAction, nullptr);
    if (killOnParentExit) {
        prctl(PR_SET_PDEATHSIG, SIGHUP);
        // The daemon may have died before the request took effect.
        if (getppid() != parent) {
            _exit(kExecFailedExitCode);
        }
    }
    closeAllOnExec();

    execv(program, argv);
    const int error = errno;
    ssize_t ignored = write(errorPipe, &error, sizeof(error));
    static_cast<void>(ignored);
    _exit(kExecFailedExitCode);
}

}  // namespace

int ExternalProcess::start(const char* path, char* const argv[])
{
    char command[kCommandTextSize] = "";
    size_t used = 0;
    for (int i = 0; argv[i] != nullptr && used < sizeof(command) - 1; i++) {
        const int written = snprintf(command + used, sizeof(command) - used, "%s ", argv[i]);
        used += written < 0 ? 0 : static_cast<size_t>(written);
    }
    processLog()->log(Log::Notice, kTag, 0, "Executing command: %s %s", path, command);

    // Prepared before fork: the child may not allocate.
    const std::string program = bxr::SystemRoot::resolve(path);
    const std::string devNull = bxr::SystemRoot::resolve("/dev/null");
    const pid_t parent = getpid();

    // The child reports a failed execv through this pipe; a successful one
    // closes it (close-on-exec).
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        errorPipe[0] = errorPipe[1] = -1;
    }

    const pid_t pid = fork();
    if (pid < 0) {
        const int error = errno;
        processLog()->log(Log::Error, kTag, static_cast<unsigned int>(error),
                          "fork() %s failed with error: %s", path, strerror(error));
        if (errorPipe[0] >= 0) {
            close(errorPipe[0]);
            close(errorPipe[1]);
        }
        return -1;
    }
    if (pid == 0) {
        runChild(program.c_str(), argv, redirectToDevNull_ ? devNull.c_str() : nullptr,
                 standardOutput_, killOnParentExit_, parent, errorPipe[1]);
    }

    pid_ = pid;
    lastStatus_ = 0;
    reaped_ = false;
    if (errorPipe[0] >= 0) {
        close(errorPipe[1]);
        int error = 0;
        ssize_t count;
        do {
            count = read(errorPipe[0], &error, sizeof(error));
        } while (count < 0 && errno == EINTR);
        close(errorPipe[0]);
        if (count == static_cast<ssize_t>(sizeof(error))) {
            processLog()->log(Log::Error, kTag, static_cast<unsigned int>(error),
                              "exec() %s failed with error: %s", path, strerror(error));
        }
    }
    return 0;
}

bool ExternalProcess::hasExited()
{
    // waitpid(0) would reap any child of the daemon. A reaped child keeps
    // its status.
    if (pid_ <= 0 || reaped_) {
        return true;
    }
    lastStatus_ = 0;
    const pid_t result = waitpid(pid_, &lastStatus_, WNOHANG);
    if (result == pid_) {
        reaped_ = true;
    }
    return result != 0;
}

int ExternalProcess::waitForExit()
{
    if (pid_ <= 0 || reaped_) {
        errno = ECHILD;
        return -1;
    }
    pid_t result;
    do {
        result = waitpid(pid_, &lastStatus_, 0);
    } while (result < 0 && errno == EINTR);
    if (result != pid_) {
        return -1;
    }
    reaped_ = true;
    return 0;
}

int ExternalProcess::getLastExitStatus() const
{
    if (WIFSIGNALED(lastStatus_)) {
        return kSignalledExitBase + WTERMSIG(lastStatus_);
    }
    return WEXITSTATUS(lastStatus_);
}

int ExternalProcess::sendSignal(unsigned char signal)
{
    // kill(0) would signal the daemon's whole process group.
    if (pid_ <= 0 || reaped_) {
        errno = ESRCH;
        return -1;
    }
    return kill(pid_, signal);
}
