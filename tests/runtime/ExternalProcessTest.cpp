/*
 * Starts real child processes from shell scripts installed in the sandbox and checks what they
 * receive and how their end is reported. run() starts the child and logs the command,
 * waitForExit() reaps it, and getLastExitStatus() then gives its result. Redirection, output
 * descriptor and kill-on-parent-exit have to be set before run(). Many checks look at the child
 * from outside, through files it writes, pipes, /proc or the syslog socket, because a faulty start
 * can still look like a success to the parent.
 */
#include "runtime/ExternalProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <map>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "DatagramReader.h"
#include "StandInProgram.h"
#include "runtime/SystemRoot.h"
#include "support/WaitUntil.h"

namespace {

// The descriptors of a running process and what each names.
std::map<int, std::string> descriptorsOf(pid_t pid)
{
    std::map<int, std::string> found;
    std::error_code error;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    // With an error code given, a process that has already ended yields an empty map instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // A descriptor can be closed between the listing and this call; it is then kept with an
        // empty name.
        std::error_code unreadable;
        const auto target = std::filesystem::read_symlink(entry.path(), unreadable);
        found[std::stoi(entry.path().filename().string())] = target.string();
    }
    return found;
}

std::string commandOf(pid_t pid)
{
    // The name in comm changes at exec, which shows whether a child already runs its program. For
    // a process that is gone the result is empty.
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

class ExternalProcessTest : public ::testing::Test
{
protected:
    DatagramReader syslog_{bxr::SystemRoot::resolve("/dev/log")};
};

TEST_F(ExternalProcessTest, RunsTheStandInWithItsArgumentsAndLogsTheCommand)
{
    // The script finds its own folder through $0, which is the resolved sandbox path, and writes
    // its arguments there. The bars between them show that "two words" arrived as one argument.
    installStandIn("/usr/bin/tool", "echo \"$0|$1|$2\" > \"$(dirname \"$0\")/args\"\nexit 3");
    ExternalProcess process;
    ASSERT_EQ(process.run("/usr/bin/tool", "tool", "-x", std::string("two words")), 0);
    EXPECT_GT(process.getPid(), 0);
    ASSERT_EQ(process.waitForExit(), 0);
    EXPECT_EQ(process.getLastExitStatus(), 3);
    EXPECT_EQ(readSandboxFile("/usr/bin/args"),
              bxr::SystemRoot::resolve("/usr/bin/tool") + "|-x|two words\n");
    EXPECT_NE(syslog_.receive().find(
                  "ExternalProcess;0x00000000;Executing command: /usr/bin/tool tool -x two words "),
              std::string::npos);
}

// run() succeeds because the child itself was started. The failed exec happens in the child and
// reaches the parent as exit status 1 and a syslog message.
TEST_F(ExternalProcessTest, MissingProgramStartsAChildThatEndsWithOne)
{
    ExternalProcess process;
    ASSERT_EQ(process.run("/usr/bin/none", "none"), 0);
    ASSERT_EQ(process.waitForExit(), 0);
    EXPECT_EQ(process.getLastExitStatus(), 1);
    syslog_.receive();  // the command
    EXPECT_NE(syslog_.receive().find(
                  "3;ExternalProcess;0x00000002;exec() /usr/bin/none failed with error: "
                  "No such file or directory"),
              std::string::npos);
}

TEST_F(ExternalProcessTest, ChildKilledByASignalIsNotASuccess)
{
    // The script loops without end, so the child is still running at the check below and ends
    // through the signal.
    installStandIn("/usr/bin/sleeper", "while :; do sleep 1; done");
    ExternalProcess process;
    ASSERT_EQ(process.run("/usr/bin/sleeper", "sleeper"), 0);
    EXPECT_FALSE(process.hasExited());
    EXPECT_EQ(process.sendSignal(SIGTERM), 0);
    ASSERT_EQ(process.waitForExit(), 0);
    EXPECT_NE(process.getLastExitStatus(), 0);
    // Death by a signal is reported as 128 plus its number, the shell convention: 128 + 15 = 143
    // for SIGTERM.
    EXPECT_EQ(process.getLastExitStatus(), 128 + SIGTERM);
    EXPECT_TRUE(process.hasExited());
    // Asking hasExited() after the child was reaped must not overwrite the stored status.
    EXPECT_EQ(process.getLastExitStatus(), 128 + SIGTERM);
}

// Without a child, signalling and waiting fail with -1 and hasExited() is true. This holds before
// the first run() and again once the child has been reaped.
TEST_F(ExternalProcessTest, NoChildMeansNoWaitAndNoSignal)
{
    ExternalProcess never;
    EXPECT_EQ(never.getPid(), 0);
    EXPECT_EQ(never.sendSignal(SIGTERM), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(never.waitForExit(), -1);
    EXPECT_TRUE(never.hasExited());

    installStandIn("/usr/bin/quick", "exit 0");
    ExternalProcess reaped;
    ASSERT_EQ(reaped.run("/usr/bin/quick", "quick"), 0);
    ASSERT_EQ(reaped.waitForExit(), 0);
    // The number may already belong to another process.
    EXPECT_EQ(reaped.sendSignal(SIGKILL), -1);
    EXPECT_EQ(reaped.waitForExit(), -1);
}

TEST_F(ExternalProcessTest, RedirectSendsOutputAndErrorsToDevNull)
{
    // The sandbox's /dev/null is a plain file, so what reached it shows.
    std::filesystem::create_directories(bxr::SystemRoot::resolve("/dev"));
    std::ofstream(bxr::SystemRoot::resolve("/dev/null")).close();
    installStandIn("/usr/bin/noisy", "echo out\necho err >&2");

    int output[2];
    ASSERT_EQ(pipe(output), 0);
    // The test's own output is swapped for a pipe while the child starts, so anything the child
    // wrote to inherited descriptors would land in that pipe.
    const int savedOut = dup(STDOUT_FILENO);
    const int savedErr = dup(STDERR_FILENO);
    dup2(output[1], STDOUT_FILENO);
    dup2(output[1], STDERR_FILENO);
    ExternalProcess process;
    process.setRedierctToDevNull(true);
    // The result is kept and asserted after the restore, because an assertion failing here would
    // leave the test program's output in the pipe.
    const int started = process.run("/usr/bin/noisy", "noisy");
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    close(savedOut);
    close(savedErr);
    // Together with the two restores this closes the last write ends held here. Otherwise the read
    // below would block instead of returning 0.
    close(output[1]);
    ASSERT_EQ(started, 0);
    ASSERT_EQ(process.waitForExit(), 0);

    char buffer[16];
    EXPECT_EQ(read(output[0], buffer, sizeof(buffer)), 0)
        << "output reached the daemon's descriptors";
    close(output[0]);
    // Both lines have to survive, so the two streams must share a file position or append;
    // otherwise the second would overwrite the first.
    EXPECT_EQ(readSandboxFile("/dev/null"), "out\nerr\n");
}

TEST_F(ExternalProcessTest, StandardOutputCanGoToADescriptor)
{
    installStandIn("/usr/bin/talk", "echo hello");
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    ExternalProcess process;
    process.setStandardOutput(output[1]);
    ASSERT_EQ(process.run("/usr/bin/talk", "talk"), 0);
    // With the parent's write end closed, the read below ends even if the child exits without
    // writing.
    close(output[1]);
    char buffer[16] = {};
    EXPECT_EQ(read(output[0], buffer, sizeof(buffer)), 6);
    EXPECT_STREQ(buffer, "hello\n");
    close(output[0]);
    EXPECT_EQ(process.waitForExit(), 0);
}

TEST_F(ExternalProcessTest, ChildStartsWithDefaultSignalHandling)
{
    // grep reports its own signal state, which it inherited from the script's shell and so from
    // the way the child was started.
    installStandIn("/usr/bin/mask",
                   "grep -E '^(SigBlk|SigIgn)' /proc/self/status > \"$(dirname \"$0\")/mask\"");
    ExternalProcess process;
    ASSERT_EQ(process.run("/usr/bin/mask", "mask"), 0);
    ASSERT_EQ(process.waitForExit(), 0);
    const std::string mask = readSandboxFile("/usr/bin/mask");
    // The test process blocks 39 and 40 and ignores SIGPIPE, as the daemon
    // does; the program must start without either.
    EXPECT_NE(mask.find("SigBlk:\t0000000000000000"), std::string::npos) << mask;
    const std::string::size_type ignored = mask.find("SigIgn:\t");
    ASSERT_NE(ignored, std::string::npos) << mask;
    // The label with its tab is 8 characters long and 16 hex digits follow. Signal n has bit n -
    // 1, so SIGPIPE, number 13, is 0x1000.
    const unsigned long long ignoredSet = std::stoull(mask.substr(ignored + 8, 16), nullptr, 16);
    EXPECT_EQ(ignoredSet & (1ull << (SIGPIPE - 1)), 0u) << mask;
}

// A program gets the standard descriptors and nothing else of the daemon:
// not its sockets, nor what a library opened without close-on-exec; an
// output descriptor the caller gives becomes its standard output.
TEST_F(ExternalProcessTest, ChildHoldsOnlyTheStandardDescriptors)
{
    installStandIn("/usr/bin/holder", "exec sleep 30");
    // As a library leaves them: inherited by default.
    int leaked[2];
    ASSERT_EQ(pipe(leaked), 0);
    const int file = open("/proc/self/status", O_RDONLY);
    ASSERT_GE(file, 0);
    int output[2];
    // Close-on-exec keeps this pipe from being inherited by accident, so the child can have it
    // only if it was placed on descriptor 1 on purpose.
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    // The link text of a pipe contains its inode number, so it identifies this very pipe when seen
    // from another process.
    const std::string outputName =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(output[1])).string();

    struct Case
    {
        const char* name;
        bool redirect;
        int standardOutput;
    };
    const Case cases[] = {
        {"plain", false, -1},
        {"redirected", true, -1},
        {"output given", false, output[1]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExternalProcess process;
        process.setRedierctToDevNull(c.redirect);
        process.setStandardOutput(c.standardOutput);
        ASSERT_EQ(process.run("/usr/bin/holder", "holder"), 0);
        // Until the exec the child is a copy of this process, and the program
        // opens files of its own as it starts (its locale): what it got from
        // here never goes away.
        std::map<int, std::string> held;
        std::set<int> numbers;
        // Both conditions have to hold in the same look: the exec to sleep is done, and exactly 0,
        // 1 and 2 are open. A leaked descriptor would keep the wait from succeeding, and the
        // printed map then names it.
        EXPECT_TRUE(waitUntil([&] {
            held = descriptorsOf(process.getPid());
            numbers.clear();
            for (const auto& entry : held) {
                numbers.insert(entry.first);
            }
            return commandOf(process.getPid()) == "sleep" && numbers == std::set<int>{0, 1, 2};
        })) << ::testing::PrintToString(held);
        if (c.standardOutput >= 0 && held.count(1) != 0) {
            EXPECT_EQ(held.at(1), outputName);
        }
        // The program would sleep for 30 seconds, so it is killed before being reaped.
        EXPECT_EQ(process.sendSignal(SIGKILL), 0);
        EXPECT_EQ(process.waitForExit(), 0);
    }
    close(leaked[0]);
    close(leaked[1]);
    close(file);
    close(output[0]);
    close(output[1]);
}

// The child of an intermediate process that dies gets SIGHUP, also when the
// intermediate ignores it (as a daemon started under nohup does); this
// process adopts the orphan so that it can see how it ended.
TEST_F(ExternalProcessTest, KillOnParentExitSendsHangUp)
{
    installStandIn("/usr/bin/waiter", "exec sleep 30");
    for (const bool ignoresHangUp : {false, true}) {
        SCOPED_TRACE(ignoresHangUp ? "SIGHUP ignored" : "SIGHUP handled by default");
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        int pidPipe[2];
        ASSERT_EQ(pipe(pidPipe), 0);
        const pid_t intermediate = fork();
        ASSERT_GE(intermediate, 0);
        if (intermediate == 0) {
            // An ignored signal stays ignored through fork and exec, so without a reset the child
            // would sleep on after its parent's death.
            if (ignoresHangUp) {
                signal(SIGHUP, SIG_IGN);
            }
            ExternalProcess process;
            process.setKillOnParentExit(true);
            if (process.run("/usr/bin/waiter", "waiter") != 0) {
                // _exit() leaves at once, so the forked copy of the test program runs no exit
                // handlers or destructors and does not go on with the tests.
                _exit(1);  // nothing reaches the pipe: the test fails there
            }
            const int pid = process.getPid();
            ssize_t ignored = write(pidPipe[1], &pid, sizeof(pid));
            static_cast<void>(ignored);
            // This exit is the parent death that the child has to react to.
            _exit(0);
        }
        // If the write end stayed open here, an intermediate that failed to start the child would
        // leave the read below blocked instead of at end of file.
        close(pidPipe[1]);
        int child = 0;
        ASSERT_EQ(read(pidPipe[0], &child, sizeof(child)), static_cast<ssize_t>(sizeof(child)));
        close(pidPipe[0]);
        // Reaping the intermediate also ensures that it is dead, so the child has been passed to
        // this process by the time it is waited for.
        waitpid(intermediate, nullptr, 0);

        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Switched off before the assertions below, so that a failure there does not leave this
        // process adopting orphans in later tests.
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGHUP);
    }
}

}  // namespace
