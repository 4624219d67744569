// Four input boards updated at once through the update manager, against one
// board alone in the same run, on the simulated chassis: IB1 to IB4 at
// 172.16.16.0 to .3 in a control network of the bench's own, each an empty
// board getting the firmware updater and the application (256 KiB) with a
// small DSP image, as "UpdateTask<id>" of the firmware-updater step and the
// application step. The shared boot lines let one board at a time through
// its boot sequences; the waits and transfers of the others go on meanwhile.
// Run it as root in a network namespace of its own (tftpd-hpa's chroot
// needs root, as in the test run):
//
//   unshare -n sh -c 'ip link set lo up && build/bench/bench_update_parallel'
//
#include "support/RatioReporter.h"
#include "support/SimSandbox.h"
#include "update/UpdateBenchChassis.h"

#include "app/ZarnGpio.h"
#include "boards/BoardDescriptor.h"
#include "update/UpdateManager.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr unsigned int kBoards = 4;
constexpr std::size_t kApplicationSize = 256 * 1024;

// Counts the ends the update manager reports, and the successes among them.
class Ends
{
public:
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    void onFinished(std::shared_ptr<Task const>, Task::ExitStatus status)
    {
        if (ended == 0) {
            firstEnd = std::chrono::steady_clock::now();
        }
        succeeded += status == Task::Success ? 1 : 0;
        ++ended;
    }
    std::atomic<unsigned int> ended{0};
    std::atomic<unsigned int> succeeded{0};
    // Read once every task has ended.
    std::chrono::steady_clock::time_point firstEnd;
};

// The simulated frame with IB1 to IB4 and the update manager over its
// expander's reset lines and its two boot lines.
class Bench
{
public:
    bool setUp(const std::string& sandbox)
    {
        if (!frame.setUp(sandbox, kBoards, kApplicationSize)) {
            return false;
        }
        manager = std::make_unique<UpdateManager>(
            *frame.resetPins, frame.gpio->getGpio(ZarnGpio::IoBootRs),
            frame.gpio->getGpio(ZarnGpio::IoBootEth), frame.package.c_str(), frame.ns.getPath());
        manager->taskFinished.addDelegate<Ends, &Ends::onFinished>(&ends);
        return true;
    }

    void tearDown()
    {
        if (manager != nullptr) {
            manager->taskFinished.removeDelegate<Ends, &Ends::onFinished>(&ends);
        }
        manager.reset();
        frame.tearDown();
    }

    // Fresh, empty boards in the first `count` slots.
    bool seat(unsigned int count)
    {
        for (unsigned int i = 0; i < count; ++i) {
            if (frame.seat(UpdateBenchChassis::slotName(i), "A1B2C" + std::to_string(i)).empty()) {
                return false;
            }
        }
        return true;
    }

    // The first `count` boards queued together; true when every one ended
    // with success. `spread`: from the first end to the last.
    bool updateAtOnce(unsigned int count, double& spread)
    {
        ends.ended = 0;
        ends.succeeded = 0;
        for (unsigned int i = 0; i < count; ++i) {
            if (!manager->addUpdateTask(IpV4Address(zarnBoards[i].ip),
                                        UpdateBenchChassis::slotName(i), false, false)) {
                return false;
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (ends.ended < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        spread =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - ends.firstEnd).count();
        return ends.succeeded == count;
    }

    UpdateBenchChassis frame;
    std::unique_ptr<UpdateManager> manager;
    Ends ends;
};

Bench* bench = nullptr;

// From the first request to the last task's end, the boards seated fresh
// before each run.
void BM_UpdateBoardsAtOnce(benchmark::State& state)
{
    const auto count = static_cast<unsigned int>(state.range(0));
    double spread = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool seated = bench->seat(count);
        state.ResumeTiming();
        if (!seated) {
            state.SkipWithError("boards not seated");
            break;
        }
        if (!bench->updateAtOnce(count, spread)) {
            state.SkipWithError("an update did not succeed");
            break;
        }
    }
    state.counters["boards"] = count;
    // Boot sequences taken one after the other stagger the ends.
    state.counters["ends_spread_s"] = spread;
}
// The anchor first, then the four; one run each (a task takes tens of
// seconds).
BENCHMARK(BM_UpdateBoardsAtOnce)
    ->Arg(1)
    ->Arg(kBoards)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    SimSandbox box;
    if (!box.ready()) {
        return 1;
    }
    Bench simulated;
    if (!simulated.setUp(box.path())) {
        std::fprintf(stderr,
                     "cannot set up the chassis with IB1 to IB4 (run as root under "
                     "unshare -n)\n");
        simulated.tearDown();
        return 1;
    }
    bench = &simulated;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double one = reporter.times["BM_UpdateBoardsAtOnce/1"];
    const double four = reporter.times["BM_UpdateBoardsAtOnce/" + std::to_string(kBoards)];
    if (one > 0 && four > 0) {
        std::printf("%u boards at once: %.2f x one board alone (%.2f x its time per board)\n",
                    kBoards, four / one, four / one / kBoards);
    }
    simulated.tearDown();
    return 0;
}
