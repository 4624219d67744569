/*
 * Runs a child program with pipes on its standard input and output. runProgram makes the pipes,
 * spawns the child and hands the parent's two ends to exchange, which moves bytes until the output
 * ends or the deadline passes; then the child is reaped. exchange closes the input end on every
 * path, while the output end stays runProgram's to close.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

bool ProgramRun::succeeded() const
{
    // A run that never started keeps status -1, which is no wait status, so `started` is tested
    // first. Exit code 3 or death by a signal both give false.
    return started && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

pid_t spawn(const std::vector<std::string>& argv, int in, int out)
{
    // posix_spawnp wants pointers to non-const characters, hence the copy; `words` must not change
    // once the pointers are taken.
    std::vector<std::string> words = argv;
    std::vector<char*> pointers;
    pointers.reserve(words.size() + 1);
    for (std::string& word : words) {
        pointers.push_back(&word[0]);
    }
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The descriptors dup2 makes have no close-on-exec flag, so they survive the exec while the
    // original pipe ends close.
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    pid_t pid = -1;
    if (posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Feeds the input and drains the output together, so that neither side
// blocks on a full pipe.
bool exchange(int in, int out, const std::string& input, std::string& output, int patienceMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
    std::size_t written = 0;
    // With nothing to write, closing at once lets the child see the end of its input.
    if (input.empty()) {
        close(in);
        in = -1;
    }
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        // The output comes first, so once the input is closed a count of 1 drops its entry.
        pollfd entries[2] = {{out, POLLIN, 0}, {in, POLLOUT, 0}};
        if (left <= 0 || poll(entries, in >= 0 ? 2 : 1, static_cast<int>(left)) <= 0) {
            if (in >= 0) {
                close(in);
            }
            return false;
        }
        if (in >= 0 && (entries[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t n = write(in, input.data() + written, input.size() - written);
            written += n > 0 ? static_cast<std::size_t>(n) : 0;
            if (n < 0 || written == input.size()) {
                close(in);
                in = -1;
            }
        }
        if ((entries[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t n = read(out, buffer, sizeof buffer);
            if (n <= 0) {
                if (in >= 0) {
                    close(in);
                }
                return true;
            }
            output.append(buffer, static_cast<std::size_t>(n));
        }
    }
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& input,
                      int patienceMs)
{
    ProgramRun run;
    int in[2];
    int out[2];
    if (argv.empty() || pipe2(in, O_CLOEXEC) != 0) {
        return run;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return run;
    }
    const pid_t pid = spawn(argv, in[0], out[1]);
    // The parent must drop its copy of the child's output end, or reading would never meet the end
    // of the output.
    close(in[0]);
    close(out[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        return run;
    }
    run.started = true;
    if (!exchange(in[1], out[0], input, run.output, patienceMs)) {
        kill(pid, SIGKILL);
        run.output += "(no end within the patience)";
    }
    close(out[0]);
    // Also reaps a killed child; its status then tells of a signal, not an exit.
    waitpid(pid, &run.status, 0);
    return run;
}
