// The BX3 server over loopback, as controllers meet it: the round trip of
// one GET, GETs per second over 1 and 16 connections, and the time from a
// SET until 16 subscribed connections all have its CHG.
//
// The whole server runs in this process: ProtocolHandler with
// "MsgCoordinator", "BX3-0" and "ClientHandler" on 6107, over a small tree.
// The process first moves into a network namespace of its own (only
// loopback, up) and points the system root at a fresh directory, so that
// neither the port nor the log reach the host.
//
//   build/bench/bench_protocol [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include "objecttree/Bx3Node.h"
#include "objecttree/NodeStructure.h"
#include "objecttree/PropertyInteger.h"
#include "protocol/MessageCoordinator.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/ProtocolHandler.h"
#include "runtime/SystemRoot.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned short kBx3Port = 6107;
constexpr int kSubscribers = 16;
// A reply that does not come within this is a broken server, not a figure.
constexpr int kReplyTimeoutMs = 10000;

// One controller connection: a blocking socket, read line by line.
class Connection
{
public:
    Connection()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(kBx3Port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ =
            fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~Connection() { ::close(fd_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd() const { return fd_; }
    bool isConnected() const { return connected_; }

    bool send(const std::string& text)
    {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(text.size());
    }

    // Takes whatever has arrived; false when the peer is gone.
    bool takeAvailable()
    {
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0) {
            return false;
        }
        if (n > 0) {
            received_.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    // Complete lines received so far, and takes them away.
    int takeLines()
    {
        int lines = 0;
        size_t end;
        while ((end = received_.find('\n')) != std::string::npos) {
            received_.erase(0, end + 1);
            ++lines;
        }
        return lines;
    }

    // False when they do not come.
    bool readLines(int count)
    {
        int have = takeLines();
        while (have < count) {
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, kReplyTimeoutMs) != 1 || !takeAvailable()) {
                return false;
            }
            have += takeLines();
        }
        return true;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string received_;
};

using Connections = std::vector<std::unique_ptr<Connection>>;

// Waits until every connection has had `count` more lines; false when they
// do not come.
bool readLinesFromAll(std::vector<std::unique_ptr<Connection>>& connections, int count)
{
    std::vector<int> missing(connections.size(), count);
    size_t done = 0;
    std::vector<pollfd> entries(connections.size());
    while (done < connections.size()) {
        for (size_t i = 0; i < connections.size(); ++i) {
            entries[i] =
                pollfd{connections[i]->fd(), static_cast<short>(missing[i] > 0 ? POLLIN : 0), 0};
        }
        if (::poll(entries.data(), entries.size(), kReplyTimeoutMs) <= 0) {
            return false;
        }
        for (size_t i = 0; i < connections.size(); ++i) {
            if (missing[i] > 0 && (entries[i].revents & POLLIN) != 0) {
                if (!connections[i]->takeAvailable()) {
                    return false;
                }
                missing[i] -= connections[i]->takeLines();
                if (missing[i] <= 0) {
                    ++done;
                }
            }
        }
    }
    return true;
}

// The connections, each connected and answered once; false (and the
// benchmark skipped) when one could not be made. A slot of the server's 16
// frees up only once the server has noticed that an earlier connection
// went, so a connection that is reset is tried again.
bool connectAll(benchmark::State& state, Connections& connections, int64_t count)
{
    constexpr int kAttempts = 200;
    for (int64_t i = 0; i < count; ++i) {
        bool answered = false;
        for (int attempt = 0; attempt < kAttempts && !answered; ++attempt) {
            std::unique_ptr<Connection> connection(new Connection());
            answered = connection->isConnected() && connection->send("GET /BENCH.Value\r\n") &&
                       connection->readLines(1);
            if (answered) {
                connections.push_back(std::move(connection));
            } else {
                ::usleep(10000);
            }
        }
        if (!answered) {
            state.SkipWithError("cannot connect to 127.0.0.1:6107");
            return false;
        }
    }
    return true;
}

std::shared_ptr<PropertyInteger> benchValue;

void BM_GetRoundTrip(benchmark::State& state)
{
    Connections connections;
    if (!connectAll(state, connections, 1)) {
        return;
    }
    Connection& connection = *connections.front();
    for (auto _ : state) {
        if (!connection.send("GET /BENCH.Value\r\n") || !connection.readLines(1)) {
            state.SkipWithError("no reply");
            break;
        }
    }
}
BENCHMARK(BM_GetRoundTrip)->UseRealTime();

// Every connection has one GET in flight at a time; each round sends one
// on all of them and waits for every reply.
void BM_GetsPerSecond(benchmark::State& state)
{
    Connections connections;
    if (!connectAll(state, connections, state.range(0))) {
        return;
    }
    for (auto _ : state) {
        bool sent = true;
        for (auto& connection : connections) {
            sent = connection->send("GET /BENCH.Value\r\n") && sent;
        }
        if (!sent || !readLinesFromAll(connections, 1)) {
            state.SkipWithError("no reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["connections"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_GetsPerSecond)->Arg(1)->Arg(16)->UseRealTime();

// From the SET on one connection until all 16 subscribed connections have
// the CHG. The server takes 16 connections, so the one that sets is one of
// the subscribers: it reads its "pw" and then its own CHG.
void BM_SetToSixteenChanges(benchmark::State& state)
{
    Connections subscribers;
    if (!connectAll(state, subscribers, kSubscribers)) {
        return;
    }
    for (auto& subscriber : subscribers) {
        if (!subscriber->send("OPEN /BENCH\r\n") || !subscriber->readLines(1)) {
            state.SkipWithError("OPEN got no reply");
            return;
        }
    }
    Connection& setter = *subscribers.front();
    Connections others;
    for (size_t i = 1; i < subscribers.size(); ++i) {
        others.push_back(std::move(subscribers[i]));
    }
    // Every SET must change the value, in every run of the benchmark.
    static int value = 0;
    for (auto _ : state) {
        value = value % 100000 + 1;
        if (!setter.send("SET /BENCH.Value=" + std::to_string(value) + "\r\n") ||
            !readLinesFromAll(others, 1) || !setter.readLines(2)) {
            state.SkipWithError("no change or no reply");
            break;
        }
    }
    state.counters["subscribers"] = kSubscribers;
}
BENCHMARK(BM_SetToSixteenChanges)->UseRealTime();

// Only loopback exists in the new namespace.
bool enterPrivateNetwork()
{
    const int flags = geteuid() == 0 ? CLONE_NEWNET : CLONE_NEWUSER | CLONE_NEWNET;
    if (::unshare(flags) != 0) {
        std::perror("unshare");
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &loopback) == 0 &&
                    (loopback.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &loopback) == 0);
    if (fd >= 0) {
        ::close(fd);
    }
    if (!up) {
        std::perror("loopback");
    }
    return up;
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any thread exists: the namespace, the root of every system
    // path, and (in the handler's set-up) the coordinator's signal mask.
    if (!enterPrivateNetwork()) {
        std::fprintf(stderr, "bench_protocol needs a network namespace of its own\n");
        return 1;
    }
    char pattern[] = "/tmp/zarn-bench-XXXXXX";
    const char* sandbox = ::mkdtemp(pattern);
    if (sandbox == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    bxr::SystemRoot::set(sandbox);

    auto root = std::make_shared<Bx3Node>("");
    auto network = std::make_shared<Bx3Node>("NETWORK");
    auto bench = std::make_shared<Bx3Node>("BENCH");
    benchValue = std::make_shared<PropertyInteger>("Value", 0);
    bench->addProperty(benchValue);
    root->addChildNode(network);
    root->addChildNode(bench);
    NodeStructure::getInstance()->setRootNode(root);

    ProtocolHandler::init(network, nullptr);
    NotificationGenerator::getInstance()->enableNotifications();
    int result = 1;
    if (ProtocolHandler::getInstance()->start() != 0) {
        std::fprintf(stderr, "the protocol server did not start\n");
    } else {
        ::benchmark::Initialize(&argc, argv);
        ::benchmark::RunSpecifiedBenchmarks();
        result = 0;
    }
    ProtocolHandler::getInstance()->stop();
    ProtocolHandler::destroyInstance();
    MessageCoordinator::destroy();
    NodeStructure::getInstance()->resetRootNode();
    std::error_code ignored;
    std::filesystem::remove_all(sandbox, ignored);
    return result;
}
