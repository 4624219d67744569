#pragma once

#include "runtime/DatagramReader.h"
#include "support/TcpTestPeer.h"
#include "support/TestNetworkNamespace.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if !defined(ZARN_CORE_PATH) || !defined(ZARN_CORE_PRODUCTION_PATH) || !defined(ZARN_CORESF_PATH)
#error \
    "ZARN_CORE_PATH, ZARN_CORE_PRODUCTION_PATH and ZARN_CORESF_PATH name the daemon builds under test"
#endif

// A real daemon binary ("core" unless told otherwise) on the simulated
// chassis, as tools/run starts it:
// a sandbox and database of its own, a network namespace of its own with
// loopback, the user interface "usr0" and "eth0" (whose MAC the identity
// record follows) at kEth0Address, a second namespace for the control
// network (every board address local on its loopback, where the chassis
// seats emulated boards: "--ctrlns" and "--boardemu"; the simulated daemon
// itself names it "ctrl" in the sandbox, as under tools/run), and its syslog read
// from the sandbox's "/dev/log". A restart keeps the sandbox and the network
// namespaces, as a restart on the device keeps the network: a program that
// lives there (the front panel) sees the daemon go and come back.
//
// The log is read on a thread of its own from the start: the daemon sends
// without blocking, so a reader that lags behind a dozen datagrams would
// lose the next ones.
class CoreProcess
{
public:
    static constexpr unsigned short kBx3Port = 6107;
    static constexpr const char* kInterface = "usr0";
    // The shipped identity record's MAC: a fresh sandbox's record keeps it.
    static constexpr const char* kEth0Address = "00:1A:2B:3C:4D:5E";
    // The peer of usr0 in the user network: a configuration tool's address,
    // and the gateway a test may name.
    static constexpr const char* kUserNetworkAddress = "192.168.0.1";
    // How long a start or a stop may take on a loaded machine: a passing
    // test never waits this long.
    static constexpr int kStartPatienceMs = 180000;

    // The path of the daemon build to run; ZARN_CORE_PATH and its siblings
    // name the builds.
    explicit CoreProcess(std::string program = ZARN_CORE_PATH);
    // Stops a daemon that still runs (SIGTERM, then SIGKILL) and removes the
    // sandbox.
    ~CoreProcess();
    CoreProcess(const CoreProcess&) = delete;
    CoreProcess& operator=(const CoreProcess&) = delete;

    // "--usrif usr0 --dbpath <sandbox>/mnt/config/db.sqlite3 --ctrlns
    // <control> --boardemu" and the extra arguments; replaces
    // defaultArguments() when given `arguments`.
    bool start(const std::vector<std::string>& extraArguments = {});
    bool startWith(const std::vector<std::string>& arguments);
    std::vector<std::string> defaultArguments() const;

    // True once a connection to the port succeeds inside the daemon's
    // namespace; false when the daemon ended or the time ran out.
    bool waitForPort(unsigned short port = kBx3Port, int timeoutMs = kStartPatienceMs);
    // A connection inside the daemon's namespace; not connected on failure.
    std::unique_ptr<TcpTestPeer> connect(unsigned short port = kBx3Port);

    // SIGTERM and the wait for the end; the exit status (128 + signal when
    // a signal ended it), -1 when it did not end within the time.
    int terminate(int timeoutMs = kStartPatienceMs);
    // The exit status once it ended within the time, else -1.
    int waitForExit(int timeoutMs);
    bool isRunning();
    pid_t pid() const { return pid_; }
    // Keys for the daemon's console.
    bool typeKeys(const std::string& keys);

    // The daemon's network namespace (a descriptor of it, valid from the
    // first start until this object ends); -1 before the first start.
    int networkNamespace() const { return network_; }
    // The same namespace as a path for "--userns"; "" before the first start.
    std::string networkNamespacePath() const;
    // From the next start on (not the first), the program starts in a
    // network of its own that holds only a loopback that is down; usr0 and
    // the BX3 port are then the daemon's only through "--userns
    // <networkNamespacePath()>".
    void startInEmptyNetwork(bool empty) { emptyStartNetwork_ = empty; }
    // Makes the BX3 port reachable at 127.0.0.1:6107 of the calling thread's
    // namespace, as tools/run does: socat relays across a Unix socket of the
    // sandbox, so no interface or route is touched. The bridge outlives
    // restarts; it ends with this object. False when it did not come up.
    bool bridgeBx3Port(int timeoutMs = kStartPatienceMs);

    // The network at the other end of usr0 ("usr0-peer", kUserNetworkAddress/24,
    // multicast routed to it), made with this object.
    const TestNetworkNamespace& userNetwork() const { return userNetwork_; }

    const std::string& sandbox() const { return sandbox_; }
    // The control network's namespace file.
    const char* controlNamespace() const { return control_.getPath(); }
    std::string databasePath() const { return sandbox_ + "/mnt/config/db.sqlite3"; }
    // A line for "<sandbox>/sim/startup.commands": the chassis runs it at
    // the next start, before the daemon touches the hardware.
    void addStartupCommand(const std::string& command) const;
    // A file of the sandbox by its system path ("/etc/x"), "" when missing.
    std::string readFile(const std::string& systemPath) const;
    // The chassis's transaction log, one entry per line; only the entries
    // that start with the prefix when one is given.
    std::vector<std::string> transactions(const std::string& prefix = "") const;
    // Every syslog message so far, once none came for waitMs.
    std::vector<std::string> logLines(int waitMs = 200);
    // How many messages so far hold the text.
    int countLogged(const std::string& text, int waitMs = 200);
    // Until `count` messages hold the text; a miss names the text and the
    // count reached. The log comes over its own socket, so a line may come
    // after the BX3 answer to what caused it.
    ::testing::AssertionResult awaitLogged(const std::string& text, int count = 1,
                                           int timeoutMs = kStartPatienceMs);
    // Until `count` messages hold the text, and then whether no more came
    // than that (within countLogged's quiet time).
    ::testing::AssertionResult awaitLoggedTimes(const std::string& text, int count);
    // Standard output and error of the daemon.
    std::string output() const;

private:
    bool prepareUserNetwork();
    // Whether the daemon's namespace holds the user interface yet.
    bool hasUserInterface() const;

    std::string program_;
    TestNetworkNamespace userNetwork_;
    bool userNetworkReady_ = false;
    std::string sandbox_;
    TestNetworkNamespace control_;
    void collectLog();
    // Moves the datagrams queued at the socket to logged_, in their order;
    // called with logMutex_ held, so that only one reader receives at a time.
    void takeQueuedLog();

    std::unique_ptr<DatagramReader> syslog_;
    std::mutex logMutex_;
    std::condition_variable logArrived_;
    std::vector<std::string> logged_;  // guarded by logMutex_
    std::atomic<bool> collecting_{true};
    std::thread collector_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool reaped_ = true;
    int console_ = -1;
    int network_ = -1;
    bool emptyStartNetwork_ = false;
    std::vector<pid_t> bridge_;
};
