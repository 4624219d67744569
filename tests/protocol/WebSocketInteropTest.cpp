// The WebSocket transport against a client that nobody here wrote: the ws
// module under node, driven by ws-client.js, inside the test's namespace.
#include "ProtocolServerFixture.h"

#include "objecttree/PropertyBinary.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

// Runs a node script as a child process against the server and compares what it prints, so both
// sides of the WebSocket are not the same code. The test starts the server, fills a blob and
// fetches it over plain TCP first, because the length of that reply is an argument the script
// needs. runNode then spawns the child inside the namespace, gathers its output through a pipe
// until it ends or time runs out, and reaps it. Exit status and exact output must both fit.
extern char** environ;

namespace {

using protocol_server_test::kBx3Port;
using protocol_server_test::ProtocolServerTest;

// Where Debian installs the node modules it packages.
constexpr const char* kNodePath = "NODE_PATH=/usr/share/nodejs";
// One limit for the whole run, not for each read.
constexpr int kPatienceMs = 60000;

// While started is false, the pipe or the spawn failed and the other fields hold their defaults.
// The status is the raw one of waitpid, so it needs WIFEXITED before WEXITSTATUS.
struct NodeRun
{
    bool started = false;
    int status = -1;
    std::string output;
};

// Runs node with the arguments on a thread inside the namespace (the child
// starts in it) and collects its standard output.
NodeRun runNode(const TestNetworkNamespace& ns, const std::vector<std::string>& arguments)
{
    NodeRun run;
    int out[2];
    // Both ends close on exec in the child. The copy that dup2 makes on its standard output does
    // not carry the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) {
        return run;
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    environment.emplace_back(kNodePath);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    // Pointers into the strings are taken after the vector is full; another emplace_back could
    // move the strings and leave them dangling.
    for (std::string& entry : environment) {
        envp.push_back(&entry[0]);
    }
    envp.push_back(nullptr);
    std::vector<std::string> words = arguments;
    words.insert(words.begin(), "node");
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);

    pid_t pid = -1;
    ns.runInside([&] {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (posix_spawnp(&pid, "node", &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    });
    // The parent has to give up its write end, or read would not report the end of the output once
    // the child is gone.
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return run;
    }
    run.started = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    char buffer[512];
    for (;;) {
        // The time left is worked out anew each round, so a child that keeps printing little by
        // little cannot stretch the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd entry{out[0], POLLIN, 0};
        // Timeout and poll error end alike: the child is killed, so that waitpid below does not
        // block on it, and the note in the output makes the comparison fail.
        if (left <= 0 || poll(&entry, 1, static_cast<int>(left)) <= 0) {
            kill(pid, SIGKILL);
            run.output += "(no end within the patience)";
            break;
        }
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        run.output.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    waitpid(pid, &run.status, 0);
    return run;
}

TEST_F(ProtocolServerTest, AWebSocketClientWrittenElsewhereIsServed)
{
    ASSERT_EQ(startServer(), 0);
    // A reply of several frames.
    const std::vector<unsigned char> data(20000, 0xa5);
    EXPECT_EQ(tree_.base.blob->setValue(data.data(), static_cast<unsigned int>(data.size())),
              BX3_OK);
    TcpTestPeer plain;
    ASSERT_TRUE(connect(plain));
    const std::string large = exchange(plain, "GET /T.Blob\r\n", "\r\n");
    // Beyond 32768 bytes, pieces of 16384 no longer suffice in twos, which the "3 messages"
    // expected below rests on.
    ASSERT_GT(large.size(), 2u * 16384);

    const std::string client = std::string(ZARN_PROTOCOL_TEST_DIR) + "/ws-client.js";
    const std::string ports =
        "pr /MANAGEMENT/NETWORK/PROTOCOL.Bx3Port=6107\r\n"
        "pr /MANAGEMENT/NETWORK/PROTOCOL.HttpPort=80\r\n";
    const NodeRun run = runNode(ns_, {client, std::to_string(kBx3Port), ports, "GET /T.Blob\r\n",
                                      std::to_string(large.size())});
    ASSERT_TRUE(run.started) << "node is not installed (Debian packages nodejs and node-ws)";
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output;
    EXPECT_EQ(run.output, "ports ok\nlarge ok in 3 messages\nutf8 ok\npong ok\nclose ok\n");
}

}  // namespace
