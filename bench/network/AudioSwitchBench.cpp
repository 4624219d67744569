// Audio switches in the switch fabric on the simulated chassis: one output,
// and all 88 outputs in one batch, each switched between two inputs in turn,
// against an anchor in the same run: one switch register read through the
// multi-chip accessor on the same bus, which the ETHERNET tree's benchmarks
// (EthernetTreeBench.cpp) share. All pay the simulation's per-access
// costs (the chip model and a transaction-log line each), so the ratio says
// how many register reads a switch is worth. The counter gives the SMI
// accesses per switch; on the device each is one MDIO frame.
//
//   build/bench/bench_network [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include "NetworkBench.h"
#include "network/EthernetNetwork.h"
#include "network/SmiIndirectAccessor.h"
#include "runtime/hw/Platform.h"
#include "sim/SimChassis.h"
#include "sim/SimPlatform.h"
#include "support/CountingSmiBus.h"
#include "support/RatioReporter.h"
#include "support/SimSandbox.h"

#include <cstdio>
#include <memory>
#include <string>

std::string network_bench::sandbox;

namespace {

using network_bench::sandbox;

// The standard chassis as the platform, the fabric set up on a counting
// view of its bus.
class SimulatedFabric
{
public:
    SimulatedFabric()
        : chassis_(sandbox),
          platform_((chassis_.populateStandard(), chassis_)),
          bus_((bxr::Platform::select(&platform_), platform_.smiBus("/dev/smi"))),
          network_(true, &bus_)
    {
        network_.setup();
        // No board manager here: every LS board of another kind.
        network_.setPartNumberReader([](unsigned char) { return std::string(); });
        bus_.accesses = 0;
    }
    ~SimulatedFabric() { bxr::Platform::select(nullptr); }
    EthernetNetwork& network() { return network_; }
    CountingSmiBus& bus() { return bus_; }

private:
    sim::SimChassis chassis_;
    sim::SimPlatform platform_;
    CountingSmiBus bus_;
    EthernetNetwork network_;
};

void report(benchmark::State& state, const CountingSmiBus& bus)
{
    state.counters["smi"] =
        static_cast<double>(bus.accesses) / static_cast<double>(state.iterations());
}

// Outputs 1..count, all from input 5 or all from input 6 in turn: every
// switch moves each output board's port from one stream to the other.
void BM_AudioSwitch(benchmark::State& state)
{
    SimulatedFabric fabric;
    const auto outputs = static_cast<unsigned>(state.range(0));
    unsigned input = 5;
    for (auto _ : state) {
        input = input == 5 ? 6 : 5;
        for (unsigned output = 1; output <= outputs; ++output) {
            fabric.network().connect(input, output);
        }
        fabric.network().commit();
    }
    report(state, fabric.bus());
}
BENCHMARK(BM_AudioSwitch)->Arg(1)->Arg(88)->UseRealTime();

// The anchor: one register of switch 2 through its multi-chip accessor.
void BM_OneRegisterRead(benchmark::State& state)
{
    SimulatedFabric fabric;
    SmiIndirectAccessor accessor(&fabric.bus(), &EthernetNetwork::smiSwitchAccessorSettings[2]);
    uint16_t value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(accessor.read(27, 0, &value).hasError());
    }
    report(state, fabric.bus());
}
BENCHMARK(BM_OneRegisterRead)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    const SimSandbox run;
    if (!run.ready()) {
        return 1;
    }
    sandbox = run.path();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double one = reporter.times["BM_OneRegisterRead"];
    for (const char* name : {"BM_AudioSwitch/1", "BM_AudioSwitch/88", "BM_GetAllEthernetProperties",
                             "BM_LinkPollingCycle"}) {
        const double time = reporter.times[name];
        if (time > 0 && one > 0) {
            std::printf("%s: %.1f x one register read on the simulated bus\n", name, time / one);
        }
    }
    return 0;
}
