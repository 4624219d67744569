// The BX3 server over loopback, as controllers meet it, side by side with
// a floor started in the same run: a one-thread epoll server that answers
// every line with a fixed 40-byte line (FloorLineServer). Each figure is
// measured against both (first argument: 0 floor, 1 BX3) and main prints
// the ratios after the table:
//   - the round trip of one GET (median, p99);
//   - GETs per second on 1 and 16 connections with 1 and 16 in flight,
//     with the CPU time per GET of the command processor "BX3-0" and of
//     all three server threads (against the floor's one thread);
//   - from a SET until 16 subscribed connections all have the CHG;
//   - the GET round trip of one client while another subscriber is stalled;
//   - the GET round trip of one client while another has 400 slow requests
//     queued, against one slow request alone;
//   - the GET round trip of one client while another reads a mounted board
//     that answers slowly (SlowBoard), against a GET alone;
//   - the cost of one change with 10, 1,000 and 10,000 subscriptions on
//     other paths (in the process, against no subscription elsewhere);
//   - the resident memory of 16 clients with 1,000 subscriptions each;
//   - the resident memory before, during and after four clients that send
//     1,000 requests of a 67 KB reply each and never read.
//
// The whole server runs in this process: ProtocolHandler with
// "MsgCoordinator", "BX3-0" and "ClientHandler" on 6107, over a small tree.
// The process first moves into a network namespace of its own (only
// loopback, up) and points the system root at a fresh directory, so that
// neither the ports nor the log reach the host.
//
//   build/bench/bench_protocol [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include "objecttree/ArgumentList.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/NodeStructure.h"
#include "objecttree/ObjectMethod.h"
#include "objecttree/PropertyInteger.h"
#include "objecttree/PropertyText.h"
#include "protocol/FloorLineServer.h"
#include "protocol/MessageCoordinator.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/ProtocolHandler.h"
#include "protocol/SlowBoard.h"
#include "support/PrivateSandbox.h"
#include "support/RatioReporter.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned short kBx3Port = 6107;
constexpr unsigned short kFloorPort = 6108;
constexpr int64_t kFloor = 0;
constexpr int64_t kBx3 = 1;
constexpr int kSubscribers = 16;
// A reply that does not come within this is a broken server, not a figure.
constexpr int kReplyTimeoutMs = 10000;
// Nodes under /SUBS that subscriptions on other paths go to; one client
// holds at most this many.
constexpr int kSubscriptionNodes = 1000;
// The stalled subscriber's receive buffer, and the changes (of this many
// characters) that fill it and leave more queued in the server.
constexpr int kStalledReceiveBuffer = 4096;
constexpr int kStallingChanges = 200;
constexpr std::size_t kStallingTextLength = 2000;
// Pipelined OPENs sent in one go.
constexpr int kOpenBatch = 100;
// A slow request (CALL /SLOW:run()) sleeps this long, as a request that
// reads hardware waits for it; the backlog of one client holds this many.
constexpr int kSlowRequestUs = 2000;
constexpr int kSlowBacklog = 400;
// The mounted board's answers take this long, as those of a busy board.
constexpr int kSlowBoardUs = 2000;
constexpr unsigned short kBoardPort = 6109;
// /BIG.* answers all of its properties, each this long: an EDID listing's
// size. Each non-reader asks for it this often without reading.
constexpr int kBigProperties = 64;
constexpr std::size_t kBigPropertyLength = 1024;
constexpr int kNonReaders = 4;
constexpr int kNonReaderRequests = 1000;

using Clock = std::chrono::steady_clock;

unsigned short portOf(int64_t target)
{
    return target == kFloor ? kFloorPort : kBx3Port;
}

const char* targetName(int64_t target)
{
    return target == kFloor ? "floor" : "bx3";
}

// The figures by name ("<figure>/<target>"), kept for the ratios.
std::map<std::string, double> figures;

// Median and p99 of per-iteration samples in microseconds, as counters and
// as figures.
void reportLatency(benchmark::State& state, const std::string& figure, std::vector<double>& us)
{
    if (us.empty()) {
        return;
    }
    std::sort(us.begin(), us.end());
    const double median = us[us.size() / 2];
    const double p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
    figures[figure + "/median"] = median;
    figures[figure + "/p99"] = p99;
}

// CPU seconds used so far by this process's threads of that name (the
// thread clock of a task of the own process, as pthread_getcpuclockid
// builds it from the task id).
double threadCpuSeconds(const char* name)
{
    double seconds = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) {
        return 0;
    }
    while (const dirent* entry = ::readdir(tasks)) {
        const int tid = std::atoi(entry->d_name);
        if (tid <= 0) {
            continue;
        }
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string taskName;
        std::getline(comm, taskName);
        if (taskName != name) {
            continue;
        }
        const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6U);
        timespec used{};
        if (::clock_gettime(clock, &used) == 0) {
            seconds += static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
        }
    }
    ::closedir(tasks);
    return seconds;
}

// The CPU seconds of the server's threads: the processor alone, and all
// that a request passes through (the floor has one thread for both).
struct ServerCpu
{
    double processor = 0;
    double all = 0;

    static ServerCpu now(int64_t target)
    {
        ServerCpu cpu;
        if (target == kFloor) {
            cpu.processor = threadCpuSeconds(FloorLineServer::kThreadName);
            cpu.all = cpu.processor;
        } else {
            cpu.processor = threadCpuSeconds("BX3-0");
            cpu.all = cpu.processor + threadCpuSeconds("ClientHandler") +
                      threadCpuSeconds("MsgCoordinator");
        }
        return cpu;
    }
};

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// One controller connection: a blocking socket, read line by line.
class Connection
{
public:
    explicit Connection(unsigned short port, int receiveBuffer = 0)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0) {
            // Before connect: the window stays this small.
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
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
        char buffer[16384];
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
        size_t start = 0;
        size_t end;
        while ((end = received_.find('\n', start)) != std::string::npos) {
            start = end + 1;
            ++lines;
        }
        received_.erase(0, start);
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
bool readLinesFromAll(Connections& connections, int count)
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

// One more connection, connected and answered once; null when it could
// not be made. A slot of the server's 16 frees up only once the server has
// noticed that an earlier connection went, so a connection that is reset
// is tried again.
std::unique_ptr<Connection> connectOne(unsigned short port, int receiveBuffer = 0)
{
    constexpr int kAttempts = 200;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::unique_ptr<Connection> connection(new Connection(port, receiveBuffer));
        if (connection->isConnected() && connection->send("GET /BENCH.Value\r\n") &&
            connection->readLines(1)) {
            return connection;
        }
        ::usleep(10000);
    }
    return nullptr;
}

// False (and the benchmark skipped) when one could not be made.
bool connectAll(benchmark::State& state, Connections& connections, int64_t count,
                unsigned short port = kBx3Port)
{
    for (int64_t i = 0; i < count; ++i) {
        std::unique_ptr<Connection> connection = connectOne(port);
        if (!connection) {
            state.SkipWithError("cannot connect to the server");
            return false;
        }
        connections.push_back(std::move(connection));
    }
    return true;
}

// `count` pipelined requests, each answered by one line.
bool request(Connection& connection, const std::string& line, int count)
{
    std::string batch;
    for (int i = 0; i < count; ++i) {
        batch += line;
    }
    return connection.send(batch) && connection.readLines(count);
}

// OPENs of /SUBS/N<first> ... /SUBS/N<first + count - 1>, pipelined.
bool subscribeOthers(Connection& connection, int first, int count)
{
    for (int done = 0; done < count;) {
        const int now = std::min(kOpenBatch, count - done);
        std::string batch;
        for (int i = 0; i < now; ++i) {
            batch += "OPEN /SUBS/N" + std::to_string(first + done + i) + "\r\n";
        }
        if (!connection.send(batch) || !connection.readLines(now)) {
            return false;
        }
        done += now;
    }
    return true;
}

std::shared_ptr<PropertyInteger> benchValue;

// Every SET must change the value, in every run of every benchmark.
std::string nextSetLine()
{
    static int value = 0;
    value = value % 1000000 + 1;
    return "SET /BENCH.Value=" + std::to_string(value) + "\r\n";
}

// One GET round trip of the connection per iteration, after before()
// (which names what failed, or gives null); the samples in microseconds.
std::vector<double> sampleGets(benchmark::State& state, Connection& connection,
                               const std::function<const char*()>& before = nullptr)
{
    std::vector<double> samples;
    for (auto _ : state) {
        if (before) {
            if (const char* failure = before()) {
                state.SkipWithError(failure);
                break;
            }
        }
        const Clock::time_point start = Clock::now();
        if (!connection.send("GET /BENCH.Value\r\n") || !connection.readLines(1)) {
            state.SkipWithError("no reply");
            break;
        }
        samples.push_back(microsecondsSince(start));
    }
    return samples;
}

void BM_GetRoundTrip(benchmark::State& state)
{
    Connections connections;
    if (!connectAll(state, connections, 1, portOf(state.range(0)))) {
        return;
    }
    Connection& connection = *connections.front();
    std::vector<double> samples = sampleGets(state, connection);
    reportLatency(state, std::string("roundtrip/") + targetName(state.range(0)), samples);
}
BENCHMARK(BM_GetRoundTrip)->ArgName("target")->Arg(kFloor)->Arg(kBx3)->UseRealTime();

// Each round sends `in flight` GETs in one write on every connection and
// waits for all replies.
void BM_GetsPerSecond(benchmark::State& state)
{
    const int64_t target = state.range(0);
    const int inFlight = static_cast<int>(state.range(2));
    Connections connections;
    if (!connectAll(state, connections, state.range(1), portOf(target))) {
        return;
    }
    std::string batch;
    for (int i = 0; i < inFlight; ++i) {
        batch += "GET /BENCH.Value\r\n";
    }
    const ServerCpu cpuBefore = ServerCpu::now(target);
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        bool sent = true;
        for (auto& connection : connections) {
            sent = connection->send(batch) && sent;
        }
        if (!sent || !readLinesFromAll(connections, inFlight)) {
            state.SkipWithError("no reply");
            break;
        }
    }
    const double seconds = microsecondsSince(start) / 1e6;
    const ServerCpu cpuAfter = ServerCpu::now(target);
    const double gets = static_cast<double>(state.iterations()) *
                        static_cast<double>(connections.size()) * inFlight;
    state.SetItemsProcessed(static_cast<int64_t>(gets));
    const std::string shape = std::to_string(state.range(1)) + "x" + std::to_string(inFlight);
    figures["gets/" + shape + "/" + targetName(target)] = seconds > 0 ? gets / seconds : 0;
    if (gets > 0) {
        const double processorUs = (cpuAfter.processor - cpuBefore.processor) * 1e6 / gets;
        const double allUs = (cpuAfter.all - cpuBefore.all) * 1e6 / gets;
        state.counters["processor_us_per_get"] = processorUs;
        state.counters["server_us_per_get"] = allUs;
        figures["cpu/" + shape + "/processor/" + targetName(target)] = processorUs;
        figures["cpu/" + shape + "/server/" + targetName(target)] = allUs;
    }
}
BENCHMARK(BM_GetsPerSecond)
    ->ArgNames({"target", "connections", "in_flight"})
    ->ArgsProduct({{kFloor, kBx3}, {1, 16}, {1, 16}})
    ->UseRealTime();

// From the SET on one connection until all 16 subscribed connections have
// the CHG. The server takes 16 connections, so the one that sets is one of
// the subscribers: it reads its "pw" and then its own CHG.
void BM_SetToSixteenChanges(benchmark::State& state)
{
    const int64_t target = state.range(0);
    Connections subscribers;
    if (!connectAll(state, subscribers, kSubscribers, portOf(target))) {
        return;
    }
    for (auto& subscriber : subscribers) {
        if (!request(*subscriber, "OPEN /BENCH\r\n", 1)) {
            state.SkipWithError("OPEN got no reply");
            return;
        }
    }
    Connection& setter = *subscribers.front();
    Connections others;
    for (size_t i = 1; i < subscribers.size(); ++i) {
        others.push_back(std::move(subscribers[i]));
    }
    std::vector<double> samples;
    for (auto _ : state) {
        const std::string line = nextSetLine();
        const Clock::time_point start = Clock::now();
        if (!setter.send(line) || !readLinesFromAll(others, 1) || !setter.readLines(2)) {
            state.SkipWithError("no change or no reply");
            break;
        }
        samples.push_back(microsecondsSince(start));
    }
    state.counters["subscribers"] = kSubscribers;
    reportLatency(state, std::string("set16/") + targetName(target), samples);
}
BENCHMARK(BM_SetToSixteenChanges)->ArgName("target")->Arg(kFloor)->Arg(kBx3)->UseRealTime();

// One subscriber of /BENCH with a small window never reads; changes of a
// long text fill its window and leave more queued in the server. Then the
// GET round trip of another client.
void BM_GetWhileOneStalled(benchmark::State& state)
{
    const int64_t target = state.range(0);
    std::unique_ptr<Connection> stalled = connectOne(portOf(target), kStalledReceiveBuffer);
    Connections clients;
    if (!stalled || !request(*stalled, "OPEN /BENCH\r\n", 1) ||
        !connectAll(state, clients, 1, portOf(target))) {
        state.SkipWithError("cannot set up the stalled subscriber");
        return;
    }
    Connection& client = *clients.front();
    static int round = 0;
    for (int i = 0; i < kStallingChanges; ++i) {
        std::string text = std::to_string(++round) + "-";
        text.resize(kStallingTextLength, 'x');
        if (!request(client, "SET /BENCH.Text=" + text + "\r\n", 1)) {
            state.SkipWithError("SET got no reply");
            return;
        }
    }
    std::vector<double> samples = sampleGets(state, client);
    reportLatency(state, std::string("stalled/") + targetName(target), samples);
}
BENCHMARK(BM_GetWhileOneStalled)->ArgName("target")->Arg(kFloor)->Arg(kBx3)->UseRealTime();

// Reads and forgets everything a connection receives, until stopped.
class Drain
{
public:
    explicit Drain(Connection& connection)
        : thread_([this, &connection] {
              while (!stop_.load()) {
                  pollfd entry{connection.fd(), POLLIN, 0};
                  if (::poll(&entry, 1, 50) == 1 && !connection.takeAvailable()) {
                      return;
                  }
                  connection.takeLines();
              }
          })
    {}
    ~Drain()
    {
        stop_.store(true);
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// One change of /BENCH.Value made in the process, with one subscriber of
// /BENCH and `subscriptions` more on other paths (1,000 per client): the
// thread that changes the tree pays the matching and the hand-over of the
// CHG. CPU time of that thread.
void BM_ChangeFanOut(benchmark::State& state)
{
    const int subscriptions = static_cast<int>(state.range(0));
    Connections holders;
    for (int done = 0; done < subscriptions; done += kSubscriptionNodes) {
        std::unique_ptr<Connection> holder = connectOne(kBx3Port);
        if (!holder ||
            !subscribeOthers(*holder, 0, std::min(kSubscriptionNodes, subscriptions - done))) {
            state.SkipWithError("cannot subscribe");
            return;
        }
        holders.push_back(std::move(holder));
    }
    std::unique_ptr<Connection> subscriber = connectOne(kBx3Port);
    if (!subscriber || !request(*subscriber, "OPEN /BENCH\r\n", 1)) {
        state.SkipWithError("cannot subscribe");
        return;
    }
    Drain drain(*subscriber);
    static int value = 0;
    for (auto _ : state) {
        benchValue->setValue(++value);
    }
    state.counters["subscriptions"] = subscriptions;
}
BENCHMARK(BM_ChangeFanOut)->ArgName("elsewhere")->Arg(0)->Arg(10)->Arg(1000)->Arg(10000);

long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
    }
    return 0;
}

// 16 clients with 1,000 subscriptions each: the resident memory of the
// process before and with them.
void BM_ResidentSixteenClients(benchmark::State& state)
{
    for (auto _ : state) {
        const long before = residentKilobytes();
        Connections clients;
        for (int i = 0; i < kSubscribers; ++i) {
            std::unique_ptr<Connection> client = connectOne(kBx3Port);
            if (!client || !subscribeOthers(*client, 0, kSubscriptionNodes)) {
                state.SkipWithError("cannot subscribe");
                return;
            }
            clients.push_back(std::move(client));
        }
        const long with = residentKilobytes();
        state.counters["rss_before_kB"] = static_cast<double>(before);
        state.counters["rss_kB"] = static_cast<double>(with);
        figures["rss/before"] = static_cast<double>(before);
        figures["rss/with"] = static_cast<double>(with);
    }
}
BENCHMARK(BM_ResidentSixteenClients)->Iterations(1);

// A node whose method "run" takes kSlowRequestUs.
class SlowNode : public Bx3Node
{
public:
    SlowNode() : Bx3Node("SLOW")
    {
        addMethod(std::make_shared<ObjectMethod<SlowNode>>("run", this, &SlowNode::onRun, 0));
    }

private:
    Bx3ErrorCodes_t onRun(ArgumentList*, char* result, unsigned int size)
    {
        ::usleep(kSlowRequestUs);
        if (size != 0) {
            result[0] = '\0';
        }
        return BX3_OK;
    }
};

// One slow request alone, the anchor of the next one.
void BM_SlowRequest(benchmark::State& state)
{
    Connections connections;
    if (!connectAll(state, connections, 1)) {
        return;
    }
    Connection& connection = *connections.front();
    std::vector<double> samples;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!connection.send("CALL /SLOW:run()\r\n") || !connection.readLines(1)) {
            state.SkipWithError("no reply");
            break;
        }
        samples.push_back(microsecondsSince(start));
    }
    reportLatency(state, "slow", samples);
}
BENCHMARK(BM_SlowRequest)->UseRealTime();

// One client keeps kSlowBacklog slow requests queued (it reads every reply
// and sends one more for each); the GET round trip of another client.
void BM_GetBehindSlowBacklog(benchmark::State& state)
{
    Connections connections;
    if (!connectAll(state, connections, 2)) {
        return;
    }
    Connection& busy = *connections[0];
    Connection& client = *connections[1];
    std::atomic<long> answered{0};
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            pollfd entry{busy.fd(), POLLIN, 0};
            if (::poll(&entry, 1, 50) == 1 && !busy.takeAvailable()) {
                return;
            }
            answered += busy.takeLines();
        }
    });
    long sent = 0;
    auto topUp = [&] {
        std::string lines;
        for (; sent - answered.load() < kSlowBacklog; ++sent) {
            lines += "CALL /SLOW:run()\r\n";
        }
        return lines.empty() || ::send(busy.fd(), lines.data(), lines.size(), MSG_NOSIGNAL) ==
                                    static_cast<ssize_t>(lines.size());
    };
    std::vector<double> samples = sampleGets(state, client, [&]() -> const char* {
        return topUp() ? nullptr : "the backlog could not be sent";
    });
    // The backlog runs out before the next benchmark.
    const Clock::time_point drainStart = Clock::now();
    while (answered.load() < sent && microsecondsSince(drainStart) < 1000.0 * kReplyTimeoutMs) {
        ::usleep(kSlowRequestUs);
    }
    stop.store(true);
    reader.join();
    state.counters["backlog"] = kSlowBacklog;
    reportLatency(state, "behindslow", samples);
}
BENCHMARK(BM_GetBehindSlowBacklog)->UseRealTime();

// One client always has a GET of the slow board's mounted tree in flight
// (the next goes as the last is answered); the GET round trip of another
// client, against a GET alone (roundtrip/bx3).
void BM_GetWhileBoardSlow(benchmark::State& state)
{
    Connections connections;
    if (!connectAll(state, connections, 2)) {
        return;
    }
    Connection& asking = *connections[0];
    Connection& client = *connections[1];
    std::atomic<bool> stop{false};
    std::atomic<long> boardGets{0};
    std::thread asker([&] {
        while (!stop.load()) {
            if (!asking.send("GET /MNT/X.P\r\n") || !asking.readLines(1)) {
                return;
            }
            ++boardGets;
        }
    });
    // The board answers at all.
    const Clock::time_point waitStart = Clock::now();
    while (boardGets.load() == 0 && microsecondsSince(waitStart) < 1000.0 * kReplyTimeoutMs) {
        ::usleep(kSlowBoardUs);
    }
    if (boardGets.load() == 0) {
        state.SkipWithError("the slow board does not answer");
    }
    std::vector<double> samples = sampleGets(state, client);
    stop.store(true);
    asker.join();
    state.counters["board_gets"] = static_cast<double>(boardGets.load());
    reportLatency(state, "whileboardslow", samples);
}
BENCHMARK(BM_GetWhileBoardSlow)->UseRealTime();

// The peer closed or reset the connection.
bool hasEnded(const Connection& connection)
{
    pollfd entry{connection.fd(), POLLRDHUP, 0};
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Four clients that send kNonReaderRequests requests of a 67 KB reply each
// and never read (the server cuts them off at its bound of unread bytes):
// the resident memory before, at its highest meanwhile (sampled), and once
// the server has closed all four.
void BM_ResidentNonReaders(benchmark::State& state)
{
    std::string burst;
    for (int i = 0; i < kNonReaderRequests; ++i) {
        burst += "GET /BIG.*\r\n";
    }
    for (auto _ : state) {
        const long before = residentKilobytes();
        std::atomic<long> highest{before};
        std::atomic<bool> sampling{true};
        std::thread sampler([&] {
            while (sampling.load()) {
                highest.store(std::max(highest.load(), residentKilobytes()));
                ::usleep(1000);
            }
        });
        Connections readers;
        for (int i = 0; i < kNonReaders; ++i) {
            std::unique_ptr<Connection> reader = connectOne(kBx3Port, kStalledReceiveBuffer);
            if (!reader || !reader->send(burst)) {
                state.SkipWithError("cannot connect a non-reader");
                break;
            }
            readers.push_back(std::move(reader));
        }
        const Clock::time_point start = Clock::now();
        bool ended = false;
        while (!ended && microsecondsSince(start) < 1000.0 * kReplyTimeoutMs) {
            ended = std::all_of(readers.begin(), readers.end(),
                                [](const std::unique_ptr<Connection>& c) { return hasEnded(*c); });
            ::usleep(1000);
        }
        sampling.store(false);
        sampler.join();
        readers.clear();
        state.counters["rss_before_kB"] = static_cast<double>(before);
        state.counters["rss_highest_kB"] = static_cast<double>(highest.load());
        figures["nonreaders/before"] = static_cast<double>(before);
        figures["nonreaders/highest"] = static_cast<double>(highest.load());
        if (!ended) {
            // A server that never cuts them off (an older one) still shows
            // what they cost.
            state.SkipWithError("the non-readers were not cut off");
            break;
        }
        const long after = residentKilobytes();
        state.counters["rss_after_kB"] = static_cast<double>(after);
        figures["nonreaders/after"] = static_cast<double>(after);
    }
}
BENCHMARK(BM_ResidentNonReaders)->Iterations(1)->UseRealTime();

void printRatio(const char* what, const std::string& figure, const std::string& anchor,
                const char* unit)
{
    auto value = figures.find(figure);
    auto base = figures.find(anchor);
    if (value == figures.end() || base == figures.end() || base->second <= 0) {
        return;
    }
    std::printf("%-46s %12.1f %-5s %8.2f x (%s %.1f)\n", what, value->second, unit,
                value->second / base->second, anchor.c_str(), base->second);
}

void printRatios(const RatioReporter& reporter)
{
    std::printf("\nBX3 against the floor in the same run:\n");
    for (const char* stat : {"median", "p99"}) {
        const std::string s = stat;
        printRatio(("GET round trip, " + s).c_str(), "roundtrip/bx3/" + s, "roundtrip/floor/" + s,
                   "us");
        printRatio(("SET to 16 CHG, " + s).c_str(), "set16/bx3/" + s, "set16/floor/" + s, "us");
        printRatio(("GET with one stalled subscriber, " + s).c_str(), "stalled/bx3/" + s,
                   "stalled/floor/" + s, "us");
    }
    printRatio("SET to 16 CHG p99 against one GET round trip", "set16/bx3/p99",
               "roundtrip/bx3/median", "us");
    for (const char* shape : {"1x1", "1x16", "16x1", "16x16"}) {
        const std::string s = shape;
        printRatio(("GETs per second, connections x in flight " + s).c_str(), "gets/" + s + "/bx3",
                   "gets/" + s + "/floor", "/s");
    }
    for (const char* shape : {"1x1", "1x16", "16x1", "16x16"}) {
        const std::string s = shape;
        printRatio(("CPU per GET, processor, " + s).c_str(), "cpu/" + s + "/processor/bx3",
                   "cpu/" + s + "/processor/floor", "us");
        printRatio(("CPU per GET, server threads, " + s).c_str(), "cpu/" + s + "/server/bx3",
                   "cpu/" + s + "/server/floor", "us");
    }
    auto cpu = [&](const char* name) {
        auto it = reporter.cpuTimes.find(name);
        return it != reporter.cpuTimes.end() ? it->second : 0.0;
    };
    const double alone = cpu("BM_ChangeFanOut/elsewhere:0");
    for (const char* count : {"10", "1000", "10000"}) {
        const double cost = cpu((std::string("BM_ChangeFanOut/elsewhere:") + count).c_str());
        if (alone > 0 && cost > 0) {
            std::printf("%-46s %12.2f us    %8.2f x (no other subscription %.2f us)\n",
                        (std::string("one change, subscriptions elsewhere ") + count).c_str(),
                        cost / 1e3, cost / alone, alone / 1e3);
        }
    }
    printRatio("RSS with 16 clients x 1,000 subscriptions", "rss/with", "rss/before", "kB");
    printRatio("GET behind 400 slow requests of another, median", "behindslow/median",
               "slow/median", "us");
    printRatio("the same, p99", "behindslow/p99", "slow/median", "us");
    printRatio("GET while another reads a slow board, median", "whileboardslow/median",
               "roundtrip/bx3/median", "us");
    printRatio("the same, p99", "whileboardslow/p99", "roundtrip/bx3/median", "us");
    printRatio("RSS with four non-readers, highest", "nonreaders/highest", "nonreaders/before",
               "kB");
    printRatio("RSS once they are cut off and gone", "nonreaders/after", "nonreaders/before", "kB");
}

// The tree of the benchmarks, with the slow board mounted as /MNT; returns
// the node the PROTOCOL node goes under.
std::shared_ptr<Bx3Node> buildTree(SlowBoard& board)
{
    auto root = std::make_shared<Bx3Node>("");
    auto network = std::make_shared<Bx3Node>("NETWORK");
    auto bench = std::make_shared<Bx3Node>("BENCH");
    benchValue = std::make_shared<PropertyInteger>("Value", 0);
    bench->addProperty(benchValue);
    bench->addProperty(std::make_shared<PropertyText>("Text", "", 2047));
    auto big = std::make_shared<Bx3Node>("BIG");
    for (int i = 0; i < kBigProperties; ++i) {
        big->addProperty(std::make_shared<PropertyText>(
            ("P" + std::to_string(i)).c_str(), std::string(kBigPropertyLength, 'e').c_str(), 2047));
    }
    auto others = std::make_shared<Bx3Node>("SUBS");
    for (int i = 0; i < kSubscriptionNodes; ++i) {
        others->addChildNode(std::make_shared<Bx3Node>(("N" + std::to_string(i)).c_str()));
    }
    root->addChildNode(network);
    root->addChildNode(bench);
    root->addChildNode(big);
    root->addChildNode(std::make_shared<SlowNode>());
    root->addChildNode(others);
    root->addChildNode(board.node());
    NodeStructure::getInstance()->setRootNode(root);
    return network;
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any thread exists: the namespace, the root of every system
    // path, and (in the handler's set-up) the coordinator's signal mask.
    const std::string sandbox = enterPrivateSandbox("bench_protocol");
    // As the daemon's entry point does: a write to a connection its peer
    // closed fails instead of ending the process (servers of older commits,
    // bench-at-commit.sh, wrote without MSG_NOSIGNAL).
    std::signal(SIGPIPE, SIG_IGN);
    if (sandbox.empty()) {
        return 1;
    }
    SlowBoard board;
    const bool initialised = ProtocolHandler::init(buildTree(board), nullptr);
    NotificationGenerator::getInstance()->enableNotifications();
    int result = 1;
    FloorLineServer floor;
    if (!initialised) {
        std::fprintf(stderr, "the protocol handler did not initialise\n");
    } else if (ProtocolHandler::getInstance()->start() != 0) {
        std::fprintf(stderr, "the protocol server did not start\n");
    } else if (!floor.start(kFloorPort)) {
        std::perror("the floor server did not start");
    } else if (!board.start(kBoardPort, std::chrono::microseconds(kSlowBoardUs))) {
        std::perror("the slow board did not start");
    } else {
        ::benchmark::Initialize(&argc, argv);
        RatioReporter reporter;
        ::benchmark::RunSpecifiedBenchmarks(&reporter);
        printRatios(reporter);
        result = 0;
    }
    floor.stop();
    board.stop();
    ProtocolHandler::getInstance()->stop();
    ProtocolHandler::destroyInstance();
    MessageCoordinator::destroy();
    NodeStructure::getInstance()->resetRootNode();
    std::error_code ignored;
    std::filesystem::remove_all(sandbox, ignored);
    return result;
}
