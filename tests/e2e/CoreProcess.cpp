#include "CoreProcess.h"

#include "runtime/NetworkNamespace.h"
#include "runtime/SystemRoot.h"
#include "sim/HelperProcesses.h"
#include "sim/TransactionLog.h"
#include "support/EndsWithTest.h"
#include "support/TestNetworkNamespace.h"
#include "support/WaitUntil.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

namespace {

// Inside the namespace: loopback, the user interface (one end of a veth
// pair whose peer lies in the user network; a dummy where the kernel has no
// veth), eth0 (a dummy where the kernel has it, else one end of a veth pair)
// with eth0's MAC, each kept from an earlier start; usr0 configured from the
// sandbox's settings as the device's network service does at boot; then the
// daemon.
const char* const kNamespaceScript =
    "ip link set lo up && "
    "{ ip link show \"$IFACE\" >/dev/null 2>&1 || "
    "ip link add \"$IFACE\" type veth peer name \"$IFACE-peer\" netns \"$USERNET\" 2>/dev/null || "
    "ip link add \"$IFACE\" type dummy; } && "
    "ip link set \"$IFACE\" up && "
    "{ ip link show eth0 >/dev/null 2>&1 || ip link add eth0 type dummy 2>/dev/null || "
    "ip link add eth0 type veth peer name eth0-peer; } && "
    "ip link set eth0 up && ip link set eth0 address \"$ETH0\" && "
    "{ [ ! -r \"$ZARN_SANDBOX/sim/network-service\" ] || "
    "/bin/sh \"$ZARN_SANDBOX/sim/network-service\" || true; } && exec \"$@\"";

const char* const kUnshare = "/usr/bin/unshare";

// The socat relays of the bridge.
const char* const kSocat = "/usr/bin/socat";

const char* const kSanitizerOptions[] = {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS",
                                         "TSAN_OPTIONS"};
// How a sanitizer's report begins.
const char* const kSanitizerReports[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                         "WARNING: ThreadSanitizer", "runtime error:"};

// Runs socat with the two addresses, in the namespace given by descriptor
// (-1: the calling thread's).
pid_t startRelay(int network, std::string from, std::string to)
{
    std::string program = kSocat;
    std::string quiet = "-lf/dev/null";
    char* argv[] = {&program[0], &quiet[0], &from[0], &to[0], nullptr};
    char* envp[] = {nullptr};
    // A helper of the chassis's kind, whose group a watchdog kills when this
    // process dies: the relays are started from short-lived threads too
    // (inside a namespace), whose end a parent-death signal would follow.
    const pid_t pid = sim::HelperProcesses::get().forkHelper();
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (network >= 0 && setns(network, CLONE_NEWNET) != 0) {
            _exit(126);
        }
        execve(argv[0], argv, envp);
        _exit(127);
    }
    return pid;
}

}  // namespace

CoreProcess::CoreProcess(std::string program) : program_(std::move(program))
{
    // Every 172.16.x.y is local there, the broadcast of the time sync too.
    control_.addLoopbackAddress("172.16.255.254", 16);
    std::string pattern = bxr::SystemRoot::get() + "/core-XXXXXX";
    if (mkdtemp(&pattern[0]) != nullptr) {
        sandbox_ = pattern;
    }
    // Bound before the daemon starts, so that its first message is heard.
    syslog_ = std::make_unique<DatagramReader>(sandbox_ + "/dev/log");
    collector_ = std::thread([this] { collectLog(); });
}

CoreProcess::~CoreProcess()
{
    if (isRunning() && terminate(5000) < 0) {
        kill(pid_, SIGKILL);
        waitForExit(5000);
    }
    for (const pid_t relay : bridge_) {
        kill(relay, SIGTERM);
        waitpid(relay, nullptr, 0);
    }
    if (network_ >= 0) {
        close(network_);
    }
    if (console_ >= 0) {
        close(console_);
    }
    collecting_ = false;
    collector_.join();
    syslog_.reset();
    // In a sanitizer build, what the daemon did wrong fails the test.
    const std::string out = output();
    for (const char* report : kSanitizerReports) {
        if (out.find(report) != std::string::npos) {
            ADD_FAILURE() << "the daemon's sanitizer reported:\n" << out;
            break;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(sandbox_, ignored);
}

std::vector<std::string> CoreProcess::defaultArguments() const
{
    return {"--usrif",  kInterface,         "--dbpath",  databasePath(),
            "--ctrlns", control_.getPath(), "--boardemu"};
}

bool CoreProcess::start(const std::vector<std::string>& extraArguments)
{
    std::vector<std::string> arguments = defaultArguments();
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    return startWith(arguments);
}

bool CoreProcess::startWith(const std::vector<std::string>& arguments)
{
    if (isRunning()) {
        return false;
    }
    std::filesystem::create_directories(sandbox_ + "/mnt/config");

    // Everything the child needs is made before fork: the test process has
    // threads, so the child may only make system calls until exec.
    std::vector<std::string> words = {"sh", "-c", kNamespaceScript, "sh"};
    if (emptyStartNetwork_ && network_ >= 0) {
        // The script still readies the daemon's network; only the program
        // leaves it, in the same process.
        words.insert(words.end(), {kUnshare, "-n"});
    }
    words.push_back(program_);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment = {"ZARN_SANDBOX=" + sandbox_,
                                            std::string("IFACE=") + kInterface,
                                            "USERNET=" + std::to_string(userNetwork_.pid()),
                                            std::string("ETH0=") + kEth0Address,
                                            "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
                                            "TZ=UTC"};
    // A sanitizer build of the daemon reports as the test program does.
    for (const char* name : kSanitizerOptions) {
        if (const char* value = std::getenv(name)) {
            environment.push_back(std::string(name) + "=" + value);
        }
    }
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& entry : environment) {
        envp.push_back(&entry[0]);
    }
    envp.push_back(nullptr);
    const std::string outputPath = sandbox_ + "/core.out";

    int console[2];
    if (pipe2(console, O_CLOEXEC) != 0) {
        return false;
    }
    // The child says when it is in its own namespace: until then its
    // namespace file is this one's, where other tests' servers may listen
    // on the same port.
    int unshared[2];
    if (pipe2(unshared, O_CLOEXEC) != 0) {
        close(console[0]);
        close(console[1]);
        return false;
    }
    const pid_t test = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(console[0]);
        close(console[1]);
        close(unshared[0]);
        close(unshared[1]);
        return false;
    }
    if (pid == 0) {
        // A killed test takes its daemon along (the daemon's own helpers
        // end with it).
        endWithTest(test);
        dup2(console[0], STDIN_FILENO);
        const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        // The test program blocks these for its own threads; the daemon sets
        // up its own mask.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // The first start makes the namespace, later ones join it.
        if ((network_ >= 0 ? setns(network_, CLONE_NEWNET) : unshare(CLONE_NEWNET)) != 0) {
            _exit(126);
        }
        const char ready = 1;
        if (write(unshared[1], &ready, 1) != 1) {
            _exit(126);
        }
        execve("/bin/sh", argv.data(), envp.data());
        _exit(127);
    }
    close(console[0]);
    close(unshared[1]);
    char ready = 0;
    const bool inOwnNamespace = read(unshared[0], &ready, 1) == 1;
    close(unshared[0]);
    if (inOwnNamespace && network_ < 0) {
        // Held from here on, so that the namespace outlives this daemon.
        const std::string ns = "/proc/" + std::to_string(pid) + "/ns/net";
        network_ = open(ns.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (console_ >= 0) {
        close(console_);
    }
    console_ = console[1];
    pid_ = pid;
    reaped_ = false;
    status_ = 0;
    return inOwnNamespace && prepareUserNetwork();
}

std::string CoreProcess::networkNamespacePath() const
{
    return network_ >= 0 ? "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(network_)
                         : std::string();
}

bool CoreProcess::prepareUserNetwork()
{
    if (userNetworkReady_) {
        return true;
    }
    // The daemon's shell makes the pair in one step, before it runs the
    // daemon: once the user interface is there, the peer is there too
    // unless the interface is a dummy, which has none (no user network
    // then). A loaded machine may take long to get the shell that far.
    const std::string peer = std::string(kInterface) + "-peer";
    bool interfaceMade = false;
    waitUntil(
        [&] {
            interfaceMade = hasUserInterface();
            return interfaceMade || !isRunning();
        },
        std::chrono::milliseconds(kStartPatienceMs));
    if (!interfaceMade || !userNetwork_.ip({"link", "show", peer})) {
        return true;
    }
    userNetworkReady_ =
        userNetwork_.ip({"addr", "add", std::string(kUserNetworkAddress) + "/24", "dev", peer}) &&
        userNetwork_.ip({"link", "set", peer, "up"}) &&
        userNetwork_.ip({"route", "add", "224.0.0.0/4", "dev", peer});
    return userNetworkReady_;
}

bool CoreProcess::hasUserInterface() const
{
    bool found = false;
    const std::string ns = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(network_);
    (void)NetworkNamespace::runInside(ns.c_str(), [&] { found = if_nametoindex(kInterface) != 0; });
    return found;
}

bool CoreProcess::isRunning()
{
    if (reaped_) {
        return false;
    }
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        reaped_ = true;
        return false;
    }
    return true;
}

int CoreProcess::waitForExit(int timeoutMs)
{
    if (!waitUntil([this] { return !isRunning(); }, std::chrono::milliseconds(timeoutMs))) {
        return -1;
    }
    return WIFSIGNALED(status_) ? 128 + WTERMSIG(status_) : WEXITSTATUS(status_);
}

int CoreProcess::terminate(int timeoutMs)
{
    if (isRunning()) {
        kill(pid_, SIGTERM);
    }
    return waitForExit(timeoutMs);
}

bool CoreProcess::typeKeys(const std::string& keys)
{
    return console_ >= 0 &&
           write(console_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

std::unique_ptr<TcpTestPeer> CoreProcess::connect(unsigned short port)
{
    auto peer = std::make_unique<TcpTestPeer>();
    if (!isRunning()) {
        return peer;
    }
    const std::string ns = "/proc/" + std::to_string(pid_) + "/ns/net";
    // A thread of its own enters the namespace; the socket stays usable
    // from every thread afterwards.
    runOnOwnThread([&] {
        if (NetworkNamespace::enter(ns.c_str()) == 0) {
            peer->connectTo(port);
        }
    });
    return peer;
}

bool CoreProcess::waitForPort(unsigned short port, int timeoutMs)
{
    bool connected = false;
    waitUntil(
        [&] {
            connected = isRunning() && connect(port)->isConnected();
            return connected || !isRunning();
        },
        std::chrono::milliseconds(timeoutMs));
    return connected;
}

void CoreProcess::addStartupCommand(const std::string& command) const
{
    std::filesystem::create_directories(sandbox_ + "/sim");
    std::ofstream(sandbox_ + "/sim/startup.commands", std::ios::app) << command << "\n";
}

std::string CoreProcess::readFile(const std::string& systemPath) const
{
    std::ifstream in(sandbox_ + systemPath);
    if (!in) {
        return "";
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> CoreProcess::transactions(const std::string& prefix) const
{
    std::vector<std::string> lines;
    for (std::string& line : sim::TransactionLog::readLines(sandbox_ + "/sim/transactions.log")) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

void CoreProcess::collectLog()
{
    while (collecting_) {
        if (syslog_->readable(50)) {
            std::lock_guard<std::mutex> guard(logMutex_);
            takeQueuedLog();
        }
    }
}

void CoreProcess::takeQueuedLog()
{
    bool took = false;
    for (std::string datagram = syslog_->receive(0); !datagram.empty();
         datagram = syslog_->receive(0)) {
        logged_.push_back(std::move(datagram));
        took = true;
    }
    if (took) {
        logArrived_.notify_all();
    }
}

std::vector<std::string> CoreProcess::logLines(int waitMs)
{
    std::unique_lock<std::mutex> lock(logMutex_);
    // What the daemon sent so far is taken here rather than left to the
    // collector, which a loaded machine may hold up past the quiet time.
    takeQueuedLog();
    for (;;) {
        const size_t seen = logged_.size();
        if (!logArrived_.wait_for(lock, std::chrono::milliseconds(waitMs),
                                  [&] { return logged_.size() != seen; })) {
            return logged_;
        }
    }
}

int CoreProcess::countLogged(const std::string& text, int waitMs)
{
    int found = 0;
    for (const std::string& line : logLines(waitMs)) {
        found += line.find(text) != std::string::npos ? 1 : 0;
    }
    return found;
}

::testing::AssertionResult CoreProcess::awaitLogged(const std::string& text, int count,
                                                    int timeoutMs)
{
    const auto holding = [&] {
        int found = 0;
        for (const std::string& line : logged_) {
            found += line.find(text) != std::string::npos ? 1 : 0;
        }
        return found;
    };
    std::unique_lock<std::mutex> lock(logMutex_);
    if (logArrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return holding() >= count; })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "waited " << timeoutMs << " ms for " << count << " log lines with \"" << text
           << "\"; saw " << holding() << " in " << logged_.size();
}

::testing::AssertionResult CoreProcess::awaitLoggedTimes(const std::string& text, int count)
{
    ::testing::AssertionResult reached = awaitLogged(text, count);
    if (!reached) {
        return reached;
    }
    const int found = countLogged(text);
    if (found != count) {
        return ::testing::AssertionFailure()
               << found << " log lines with \"" << text << "\", not " << count;
    }
    return ::testing::AssertionSuccess();
}

std::string CoreProcess::output() const
{
    return readFile("/core.out");
}

bool CoreProcess::bridgeBx3Port(int timeoutMs)
{
    if (network_ < 0 || !bridge_.empty()) {
        return false;
    }
    const std::string socket = sandbox_ + "/run/bx3.sock";
    std::filesystem::create_directories(sandbox_ + "/run");
    const std::string port = std::to_string(kBx3Port);
    bridge_.push_back(startRelay(network_, "UNIX-LISTEN:" + socket + ",fork,unlink-early",
                                 "TCP:127.0.0.1:" + port));
    const std::chrono::milliseconds timeout(timeoutMs);
    if (!waitUntil([&] { return std::filesystem::exists(socket); }, timeout)) {
        return false;
    }
    bridge_.push_back(startRelay(-1, "TCP-LISTEN:" + port + ",bind=127.0.0.1,reuseaddr,fork",
                                 "UNIX-CONNECT:" + socket));
    return waitUntil([] { return TcpTestPeer().connectTo(kBx3Port); }, timeout);
}
