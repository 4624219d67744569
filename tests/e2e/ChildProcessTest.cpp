// What the daemon starts ends with it and holds nothing of it: a board
// update's transfer gets only the standard descriptors and dies with a
// killed daemon; and a killed test takes the daemon it started along.
#include "BoardTransfers.h"
#include "ProcessTable.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Tells the helper case below where to write its daemon's pid.
const char* const kDaemonPidFile = "ZARN_TEST_DAEMON_PID_FILE";

// The descriptors of a running process and what each names.
std::map<int, std::string> openDescriptors(pid_t pid)
{
    std::map<int, std::string> found;
    std::error_code error;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code unreadable;
        found[std::stoi(entry.path().filename().string())] =
            std::filesystem::read_symlink(entry.path(), unreadable).string();
    }
    return found;
}

// The pid a file holds once it is there, 0 before.
pid_t pidIn(const std::string& path)
{
    std::ifstream in(path);
    long pid = 0;
    return in >> pid ? static_cast<pid_t>(pid) : 0;
}

// A process this test made sure of: killed on the way out whatever failed.
struct KilledAtEnd
{
    ProcessEntry entry{};
    ~KilledAtEnd()
    {
        if (entry.pid > 0 && runs(entry)) {
            kill(entry.pid, SIGKILL);
        }
    }
};

class ChildProcessTest : public BoardTransferSession
{
};

TEST_F(ChildProcessTest, AnUpdatesTransferHoldsOnlyTheStandardDescriptorsAndEndsWithTheDaemon)
{
    ASSERT_NO_FATAL_FAILURE(startAtTableAddresses());
    ASSERT_EQ(chassis().send("seat IB1 IB"), "ok");
    ASSERT_TRUE(waitFor("GET /SYS/IB1.Status", "pr /SYS/IB1.Status=Operational"));
    // The transfer program tells its pid and stays, as a slow transfer
    // does; laid after the daemon's start, which writes the stand-ins anew.
    const std::string pidFile = core_.sandbox() + "/sim/transfer.pid";
    const std::string curl = core_.sandbox() + "/usr/bin/curl";
    std::ofstream(curl + ".new") << "#!/bin/sh\necho $$ > '" << pidFile << ".new' && mv '"
                                 << pidFile << ".new' '" << pidFile << "'\nexec sleep 600\n";
    std::filesystem::permissions(curl + ".new", std::filesystem::perms::owner_all);
    std::filesystem::rename(curl + ".new", curl);

    // Whatever the board runs: a transfer follows.
    EXPECT_EQ(client_->ask("CALL /SYS/IB1/DEBUG:updateFirmware(forceUpdate)"),
              "mO /SYS/IB1/DEBUG:updateFirmware=");
    KilledAtEnd transfer;
    ASSERT_TRUE(waitUntil([&] { return pidIn(pidFile) > 0; },
                          std::chrono::milliseconds(CoreProcess::kStartPatienceMs)))
        << "no transfer started; step: " << client_->ask("GET /SYS/IB1/UPDATE.StepStatusMessage");
    const pid_t pid = pidIn(pidFile);
    // Once it is sleep, the shell's own script is closed too.
    ASSERT_TRUE(waitUntil([&] {
        return readProcess(pid, &transfer.entry) && transfer.entry.command == "sleep";
    })) << "the transfer "
        << pid << " did not become sleep";

    // The program opens files of its own as it starts (its locale); what it
    // got from the daemon never goes away.
    std::map<int, std::string> held;
    EXPECT_TRUE(waitUntil([&] {
        held = openDescriptors(pid);
        std::set<int> numbers;
        for (const auto& entry : held) {
            numbers.insert(entry.first);
        }
        return numbers == std::set<int>{0, 1, 2};
    })) << "the transfer holds "
        << ::testing::PrintToString(held);

    ASSERT_EQ(kill(core_.pid(), SIGKILL), 0);
    EXPECT_EQ(core_.waitForExit(CoreProcess::kStartPatienceMs), 128 + SIGKILL);
    EXPECT_TRUE(waitUntil([&] { return !runs(transfer.entry); }))
        << "the transfer " << pid << " outlived the daemon";
}

// Run by the next case as a program of its own, never alone: starts a
// daemon, tells its pid and waits to be killed.
TEST_F(ChildProcessTest, DISABLED_StartsADaemonAndWaitsToBeKilled)
{
    const char* pidFile = std::getenv(kDaemonPidFile);
    if (pidFile == nullptr) {
        GTEST_SKIP() << "only as the helper of AKilledTestTakesItsDaemonAlong";
    }
    ASSERT_NO_FATAL_FAILURE(startAndConnect());
    const std::string made = std::string(pidFile) + ".new";
    std::ofstream(made) << core_.pid() << "\n";
    std::rename(made.c_str(), pidFile);
    for (;;) {
        pause();
    }
}

TEST_F(ChildProcessTest, AKilledTestTakesItsDaemonAlong)
{
    TemporaryDirectory folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string pidFile = folder.file("daemon.pid");
    // Made before fork: this process has threads.
    std::vector<std::string> words = {
        "/proc/self/exe", "--gtest_also_run_disabled_tests",
        "--gtest_filter=ChildProcessTest.DISABLED_StartsADaemonAndWaitsToBeKilled"};
    std::vector<std::string> environment = {std::string(kDaemonPidFile) + "=" + pidFile};
    // Without this shard's settings, under which the helper might run nothing.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string(*entry).compare(0, 6, "GTEST_") != 0) {
            environment.emplace_back(*entry);
        }
    }
    std::vector<char*> argv;
    std::vector<char*> envp;
    argv.reserve(words.size() + 1);
    envp.reserve(environment.size() + 1);
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    for (std::string& entry : environment) {
        envp.push_back(&entry[0]);
    }
    envp.push_back(nullptr);
    const std::string output = folder.file("helper.out");

    const pid_t helper = fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    const auto helperOutput = [&] {
        std::ifstream in(output);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    bool ended = false;
    const bool told = waitUntil(
                          [&] {
                              ended = ended || waitpid(helper, nullptr, WNOHANG) == helper;
                              return pidIn(pidFile) > 0 || ended;
                          },
                          std::chrono::milliseconds(CoreProcess::kStartPatienceMs)) &&
                      pidIn(pidFile) > 0;
    KilledAtEnd daemon;
    if (told) {
        readProcess(pidIn(pidFile), &daemon.entry);
    }
    if (!ended) {
        kill(helper, SIGKILL);
        waitpid(helper, nullptr, 0);
    }
    ASSERT_TRUE(told) << "the helper started no daemon:\n" << helperOutput();
    ASSERT_GT(daemon.entry.pid, 0);

    EXPECT_TRUE(waitUntil([&] { return !runs(daemon.entry); }))
        << "the daemon " << daemon.entry.pid << " (" << daemon.entry.command
        << ") outlived the test that started it";
}

}  // namespace
