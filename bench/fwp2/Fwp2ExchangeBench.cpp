// One GetMode exchange of the device-updater client with an emulated
// board's updater, against the anchor of a bare UDP round trip (three bytes
// out, the same back) on the same loopback. Run it in a network namespace
// of its own, the two interleaved:
//
//   unshare -rn sh -c 'ip link set lo up && build/bench/bench_fwp2
//     --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true'
//
// (one line).
#include <benchmark/benchmark.h>

#include "fwp2/MessageHandler.h"
#include "fwp2/Udptransceiver.h"
#include "fwp2/commands/GetMode.h"
#include "runtime/SocketAddress.h"
#include "sim/BoardUpdater.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

const char* const kAddress = "127.0.0.1";
constexpr std::uint16_t kEchoPort = 50001;

// The anchor's peer: every datagram straight back, no decoding.
class EchoServer
{
public:
    EchoServer() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)), wake_(::eventfd(0, 0))
    {
        const sockaddr_in local = SocketAddress(IpV4Address(kAddress), kEchoPort).getRawAddress();
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
        thread_ = std::thread([this] { serve(); });
    }
    ~EchoServer()
    {
        const std::uint64_t one = 1;
        const ssize_t written = ::write(wake_, &one, sizeof one);
        (void)written;
        thread_.join();
        ::close(fd_);
        ::close(wake_);
    }
    bool isBound() const { return bound_; }

private:
    void serve()
    {
        char buffer[64];
        for (;;) {
            pollfd ready[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
            if (::poll(ready, 2, -1) < 0 || ready[1].revents != 0) {
                return;
            }
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0,
                                         reinterpret_cast<sockaddr*>(&from), &size);
            if (n > 0) {
                ::sendto(fd_, buffer, static_cast<std::size_t>(n), 0,
                         reinterpret_cast<const sockaddr*>(&from), size);
            }
        }
    }

    int fd_;
    int wake_;
    bool bound_ = false;
    std::thread thread_;
};

void BM_BareUdpRoundTrip(benchmark::State& state)
{
    EchoServer echo;
    Udptransceiver client(IpV4Address(kAddress), kEchoPort, nullptr, 3);
    if (!echo.isBound() || !client.hasSocket()) {
        state.SkipWithError("no loopback");
        return;
    }
    const char request[] = {0x02, 0x22, 0x00};
    char reply[64];
    for (auto _ : state) {
        client.send(request, sizeof request);
        if (client.receive(reply, sizeof reply) != sizeof request) {
            state.SkipWithError("no echo");
            break;
        }
    }
}
BENCHMARK(BM_BareUdpRoundTrip)->UseRealTime();

void BM_GetModeExchange(benchmark::State& state)
{
    sim::BoardUpdater board("IB1", kAddress, "", nullptr);
    if (!board.start()) {
        state.SkipWithError("no loopback");
        return;
    }
    PbFwp2Protocol::Linux::MessageHandler handler(
        new Udptransceiver(IpV4Address(kAddress), sim::BoardUpdater::kUpdaterPort, nullptr, 3));
    for (auto _ : state) {
        PbFwp2Protocol::Linux::Command::GetMode command;
        if (!handler.sendCommandSync(&command).hasMode()) {
            state.SkipWithError("no mode");
            break;
        }
    }
}
BENCHMARK(BM_GetModeExchange)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
