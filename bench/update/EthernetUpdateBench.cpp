// The Ethernet update path on the simulated chassis, input board IB1 at
// 172.16.16.0 in a control network of the bench's own:
//  - a 1 MiB image uploaded and verified as the steps do it (curl to the
//    board's tftpd-hpa, curl back, busybox cmp), against the floor of a bare
//    512-byte lock-step UDP exchange of the same MiB, once each way, between
//    two sockets on the same loopback;
//  - one task of the firmware-updater step and the application step on an
//    empty board, against the sum of the pauses its states asked for.
// Run it as root in a network namespace of its own (the chassis's is made
// inside; tftpd-hpa's chroot needs root, as in the test run):
//
//   unshare -n sh -c 'ip link set lo up && build/bench/bench_update_ethernet'
//
#include "support/SimSandbox.h"
#include "update/UpdateBenchChassis.h"

#include "app/ZarnGpio.h"
#include "update/FwuUpdateEthernetStep.h"
#include "update/Task.h"
#include "update/UpdateStep.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kIb1 = "172.16.16.0";
constexpr std::size_t kImageSize = 1024 * 1024;
// TFTP's data block and its header (opcode, block number).
constexpr std::size_t kBlockSize = 512;
constexpr std::size_t kHeaderSize = 4;

// The simulated frame with IB1 seated, and what the steps run on.
class Bench
{
public:
    bool setUp(const std::string& sandbox)
    {
        if (!frame.setUp(sandbox, 1, kImageSize)) {
            return false;
        }
        bootModes = std::make_unique<BootModeControlManager>(
            frame.gpio->getGpio(ZarnGpio::IoBootRs), frame.gpio->getGpio(ZarnGpio::IoBootEth));
        sessions = std::make_unique<Fwp2MessageHandlerManager>(4, frame.ns.getPath());
        return seat();
    }

    void tearDown()
    {
        sessions.reset();
        bootModes.reset();
        frame.tearDown();
    }

    // A fresh, empty board in the slot.
    bool seat()
    {
        flash = frame.seat("IB1", "A1B2C3");
        return !flash.empty();
    }

    UpdateBenchChassis frame;
    std::string flash;
    std::unique_ptr<BootModeControlManager> bootModes;
    std::unique_ptr<Fwp2MessageHandlerManager> sessions;
};

Bench* bench = nullptr;

// A step that adds up the pauses its loop takes, and still takes them.
std::atomic<std::uint64_t> pausedMs{0};
template <typename StepClass>
class PauseCounting : public StepClass
{
public:
    using StepClass::StepClass;

protected:
    void pause(uint32_t milliseconds) override
    {
        pausedMs += milliseconds;
        StepClass::pause(milliseconds);
    }
};

void BM_EthernetUploadAndVerify1MiB(benchmark::State& state)
{
    Task task(IpV4Address(kIb1), "UploadBench");
    UpdateStep step(task.getLog(), task.getWorkDirectory().c_str(), IpV4Address(kIb1),
                    bench->frame.package.c_str(), bench->frame.boards.c_str(),
                    bench->frame.versionFile.c_str(), *bench->sessions, *bench->bootModes,
                    *bench->frame.resetPins, false);
    std::filesystem::create_directories(task.getWorkDirectory());
    FirmwareFileDescriptor file;
    file.title = "CPU Application";
    file.localPath = "images/app.bin";
    file.remoteName = "cpu_application.bin";
    std::shared_ptr<Gpio> resetPin = bench->frame.resetPins->acquireResetPin(IpV4Address(kIb1));
    if (resetPin == nullptr) {
        state.SkipWithError("no reset pin");
        return;
    }
    for (auto _ : state) {
        std::filesystem::remove(bench->flash + "/cpu_application.bin");
        const auto uploaded = step.uploadFirmware(file, resetPin);
        if (uploaded.first.getLastError() != CommonStep::kDone) {
            std::fprintf(stderr, "curl exit status %d\n", uploaded.second);
            state.SkipWithError("upload failed");
            break;
        }
        if (step.verifyFirmware(file, resetPin).first.getLastError() != CommonStep::kDone) {
            state.SkipWithError("verification failed");
            break;
        }
    }
    resetPin.reset();
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(kImageSize));
}
BENCHMARK(BM_EthernetUploadAndVerify1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the MiB in 512-byte blocks, each acknowledged before the next
// goes (a last short block ends it), from one socket to the other and back.
bool lockStepOnce(int from, int to, std::vector<char>& received)
{
    const std::string bytes = updateBenchImage('A', kImageSize);
    std::thread receiver([&] {
        char block[kHeaderSize + kBlockSize];
        std::size_t length = 0;
        for (;;) {
            const ssize_t got = recv(to, block, sizeof block, 0);
            if (got < static_cast<ssize_t>(kHeaderSize)) {
                return;
            }
            const auto payload = static_cast<std::size_t>(got) - kHeaderSize;
            std::memcpy(received.data() + length, block + kHeaderSize, payload);
            length += payload;
            block[1] = 4;
            if (send(to, block, kHeaderSize, 0) != static_cast<ssize_t>(kHeaderSize) ||
                payload < kBlockSize) {
                return;
            }
        }
    });
    char block[kHeaderSize + kBlockSize] = {0, 3, 0, 0};
    bool ok = true;
    for (std::size_t offset = 0, number = 1; ok; offset += kBlockSize, ++number) {
        const std::size_t payload = std::min(kBlockSize, kImageSize - offset);
        block[2] = static_cast<char>(number >> 8);
        block[3] = static_cast<char>(number);
        std::memcpy(block + kHeaderSize, bytes.data() + offset, payload);
        char ack[kHeaderSize];
        ok = send(from, block, kHeaderSize + payload, 0) ==
                 static_cast<ssize_t>(kHeaderSize + payload) &&
             recv(from, ack, sizeof ack, 0) == static_cast<ssize_t>(kHeaderSize);
        if (payload < kBlockSize) {
            break;
        }
    }
    receiver.join();
    return ok && std::memcmp(received.data(), bytes.data(), kImageSize) == 0;
}

int boundSocket(const char* address, sockaddr_in& bound)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, address, &local.sin_addr);
    socklen_t size = sizeof bound;
    // A lost datagram ends the exchange instead of hanging it.
    const timeval timeOut{1, 0};
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeOut, sizeof timeOut) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    return fd;
}

void BM_EthernetLockStepUdpFloor1MiB(benchmark::State& state)
{
    bool ok = false;
    std::vector<char> received(kImageSize + kBlockSize);
    const bool inside = bench->frame.ns.runInside([&] {
        sockaddr_in controllerAddress{};
        sockaddr_in boardAddress{};
        const int controller = boundSocket("172.16.255.254", controllerAddress);
        const int board = boundSocket(kIb1, boardAddress);
        ok = controller >= 0 && board >= 0 &&
             connect(controller, reinterpret_cast<sockaddr*>(&boardAddress), sizeof boardAddress) ==
                 0 &&
             connect(board, reinterpret_cast<sockaddr*>(&controllerAddress),
                     sizeof controllerAddress) == 0;
        for (auto _ : state) {
            if (!ok) {
                break;
            }
            ok = lockStepOnce(controller, board, received) &&
                 lockStepOnce(board, controller, received);
        }
        for (const int fd : {controller, board}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    });
    if (!inside || !ok) {
        state.SkipWithError("lock-step exchange failed");
        return;
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(kImageSize));
}
BENCHMARK(BM_EthernetLockStepUdpFloor1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The task on an empty board each time: every image written and verified.
void BM_EthernetTwoStepTask(benchmark::State& state)
{
    std::uint64_t paused = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool seated = bench->seat();
        auto task = std::make_shared<Task>(IpV4Address(kIb1), "UpdateTaskIB1");
        const bool added =
            !task->addStep<PauseCounting<FwuUpdateEthernetStep>>(
                     IpV4Address(kIb1), bench->frame.package.c_str(), bench->frame.boards.c_str(),
                     bench->frame.versionFile.c_str(), *bench->sessions, *bench->bootModes,
                     *bench->frame.resetPins, false)
                 .hasError() &&
            !task->addStep<PauseCounting<UpdateStep>>(
                     IpV4Address(kIb1), bench->frame.package.c_str(), bench->frame.boards.c_str(),
                     bench->frame.versionFile.c_str(), *bench->sessions, *bench->bootModes,
                     *bench->frame.resetPins, false)
                 .hasError();
        pausedMs = 0;
        state.ResumeTiming();
        if (!seated || !added || task->start() != 0) {
            state.SkipWithError("task not started");
            break;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (task->isRunning() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        task->stop();
        paused += pausedMs;
        if (task->getExitStatus() != Task::Success) {
            state.SkipWithError("task failed");
            break;
        }
    }
    state.counters["waits_s"] = benchmark::Counter(static_cast<double>(paused) / 1000.0,
                                                   benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EthernetTwoStepTask)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    SimSandbox box;
    if (!box.ready()) {
        return 1;
    }
    Bench simulated;
    if (!simulated.setUp(box.path())) {
        std::fprintf(stderr, "cannot set up the chassis with IB1 (run as root under unshare -n)\n");
        simulated.tearDown();
        return 1;
    }
    bench = &simulated;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    simulated.tearDown();
    return 0;
}
