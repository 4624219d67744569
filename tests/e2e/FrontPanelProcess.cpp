/*
 * Runs the panel program as a child process and turns what it writes into lines a test can count.
 * start forks, and the child sends its output to a file in a temporary folder, joins the core's
 * network namespace and executes the program. isRunning is the one place that reaps the child on a
 * normal end, so terminate relies on it for the exit status. The reading methods all go back to
 * the file through output, so they work while the program runs and after it ended.
 */
#include "FrontPanelProcess.h"

#include "CoreProcess.h"
#include "runtime/SystemRoot.h"
#include "support/EndsWithTest.h"
#include "support/WaitUntil.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

const std::string kSentPrefix = "zarn.bx3.wire: > ";

}  // namespace

FrontPanelProcess::FrontPanelProcess(std::string program) : program_(std::move(program))
{
    // mkdtemp replaces the X's in place; if it fails, folder_ stays empty and start refuses.
    std::string pattern = bxr::SystemRoot::get() + "/panel-XXXXXX";
    if (mkdtemp(&pattern[0]) != nullptr) {
        folder_ = pattern;
    }
}

FrontPanelProcess::~FrontPanelProcess()
{
    if (isRunning() && terminate() < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool FrontPanelProcess::start(const CoreProcess& core)
{
    const int network = core.networkNamespace();
    if (network < 0 || folder_.empty() || isRunning()) {
        return false;
    }
    // Made before fork: the test process has threads.
    const std::string workingDirectory = std::filesystem::path(program_).parent_path().string();
    const std::string outputPath = folder_ + "/output";
    std::vector<std::string> words = {program_};
    // argv points into the strings of words, which must stay unchanged until execve; envp does the
    // same with environment.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    // This is the program's whole environment: nothing is inherited from the test.
    std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen",
                                            "QT_LOGGING_RULES=zarn.bx3.wire.debug=true",
                                            "HOME=" + folder_,
                                            "XDG_RUNTIME_DIR=" + folder_,
                                            "TZ=UTC",
                                            "ZARN_SANDBOX=" + folder_};
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& entry : environment) {
        envp.push_back(&entry[0]);
    }
    envp.push_back(nullptr);

    const pid_t test = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        endWithTest(test);
        // O_APPEND keeps the output of an earlier start. The copies dup2 makes lack O_CLOEXEC, so
        // only descriptors 0 to 2 carry over.
        const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        const int none = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (out < 0 || none < 0 || dup2(none, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
            dup2(out, STDERR_FILENO) < 0) {
            _exit(126);
        }
        // A signal mask survives execve, so a blocked SIGTERM would never reach the program.
        sigset_t all;
        sigemptyset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
        if (setns(network, CLONE_NEWNET) != 0 || chdir(workingDirectory.c_str()) != 0) {
            _exit(126);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    pid_ = pid;
    return true;
}

bool FrontPanelProcess::isRunning()
{
    if (pid_ < 0) {
        return false;
    }
    // Clearing pid_ once the child is reaped keeps a later kill from hitting a reused pid, and
    // lets start run again.
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

int FrontPanelProcess::terminate(int timeoutMs)
{
    if (!isRunning()) {
        return -1;
    }
    kill(pid_, SIGTERM);
    if (!waitUntil([this] { return !isRunning(); }, std::chrono::milliseconds(timeoutMs))) {
        return -1;
    }
    // An end by SIGTERM (15) gives 143, as in a shell; a plain exit gives its own code.
    return WIFSIGNALED(status_) ? 128 + WTERMSIG(status_) : WEXITSTATUS(status_);
}

std::string FrontPanelProcess::output() const
{
    std::ifstream in(folder_ + "/output");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FrontPanelProcess::lines() const
{
    std::istringstream in(output());
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

int FrontPanelProcess::count(const std::string& line) const
{
    const std::vector<std::string> all = lines();
    // Whole lines must match: "Connected." does not count "Disonnected.".
    return static_cast<int>(std::count(all.begin(), all.end(), line));
}

::testing::AssertionResult FrontPanelProcess::waitForLine(const std::string& line, int times,
                                                          int timeoutMs) const
{
    ::testing::AssertionResult written = awaitCount(
        "\"" + line + "\" from the panel", [&] { return count(line); }, static_cast<size_t>(times),
        timeoutMs);
    if (!written) {
        written << "; its output:\n" << output();
    }
    return written;
}

std::vector<std::string> FrontPanelProcess::sent() const
{
    std::vector<std::string> requests;
    for (const std::string& line : lines()) {
        // "zarn.bx3.wire: > OPEN /SYS/UPDATE" yields "OPEN /SYS/UPDATE"; received lines, with "<
        // ", are skipped.
        if (line.compare(0, kSentPrefix.size(), kSentPrefix) == 0) {
            requests.push_back(line.substr(kSentPrefix.size()));
        }
    }
    return requests;
}
