// /MANAGEMENT/ETHERNET on the simulated chassis: GET of every property of
// every port (what "GET /MANAGEMENT/ETHERNET/*.*" reads: each counter anew,
// each 88E6193X link text from its port status), and one cycle of the link
// polling over its six PHYs without the pauses, against an anchor in the
// same run: one switch register read through the multi-chip accessor on the
// same bus. The counter gives the SMI accesses per operation; on the device
// each is one MDIO frame.
//
//   build/bench/bench_ethernet_tree [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include "network/EthernetLinkHandlerThread.h"
#include "network/EthernetNetwork.h"
#include "network/EthernetNode.h"
#include "network/SmiIndirectAccessor.h"
#include "objecttree/DatabaseInitilazier.h"
#include "objecttree/Property.h"
#include "objecttree/PropertyDescriptorList.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/Platform.h"
#include "sim/SimChassis.h"
#include "sim/SimPlatform.h"
#include "support/CountingSmiBus.h"
#include "support/RatioReporter.h"
#include "support/SimSandbox.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

std::string sandbox;

// The standard chassis as the platform, the fabric set up on a counting
// view of its bus, the settings database and the ETHERNET node over both.
class SimulatedTree
{
public:
    SimulatedTree()
        : chassis_(sandbox),
          platform_((chassis_.populateStandard(), chassis_)),
          bus_((bxr::Platform::select(&platform_), platform_.smiBus("/dev/smi"))),
          network_(true, &bus_)
    {
        network_.setup();
        DatabaseInitilazier::init(bxr::SystemRoot::resolve("/bench.sqlite3").c_str(), false)
            .ignoreErrorCheck();
        node_ = std::make_shared<EthernetNode>(&thread_, &network_);
        bus_.accesses = 0;
    }
    ~SimulatedTree()
    {
        node_.reset();
        DatabaseInitilazier::destroyInstance();
        bxr::Platform::select(nullptr);
    }
    EthernetNode& node() { return *node_; }
    EthernetLinkHandlerThread& thread() { return thread_; }
    CountingSmiBus& bus() { return bus_; }
    EthernetNetwork& network() { return network_; }

private:
    sim::SimChassis chassis_;
    sim::SimPlatform platform_;
    CountingSmiBus bus_;
    EthernetNetwork network_;
    EthernetLinkHandlerThread thread_;
    std::shared_ptr<EthernetNode> node_;
};

void report(benchmark::State& state, const CountingSmiBus& bus)
{
    state.counters["smi"] =
        static_cast<double>(bus.accesses) / static_cast<double>(state.iterations());
}

void BM_GetAllEthernetProperties(benchmark::State& state)
{
    SimulatedTree tree;
    std::string value;
    for (auto _ : state) {
        for (const EthernetNode::Port& port : EthernetNode::kPorts) {
            std::shared_ptr<Bx3Node> child = tree.node().getChildNode(port.name);
            PropertyDescriptorList list;
            child->getPropertyList(&list);
            for (unsigned int i = 0; i < list.getPropertyCount(); ++i) {
                child->getPropertyPointer(list.getPropertyDescriptorByIndex(i)->name)
                    ->getValueText(value);
                benchmark::DoNotOptimize(value.data());
            }
        }
    }
    report(state, tree.bus());
}
BENCHMARK(BM_GetAllEthernetProperties)->UseRealTime();

void BM_LinkPollingCycle(benchmark::State& state)
{
    SimulatedTree tree;
    for (auto _ : state) {
        tree.thread().pollAll();
    }
    report(state, tree.bus());
}
BENCHMARK(BM_LinkPollingCycle)->UseRealTime();

// The anchor: one register of switch 2 through its multi-chip accessor.
void BM_OneRegisterRead(benchmark::State& state)
{
    SimulatedTree tree;
    SmiIndirectAccessor accessor(&tree.bus(), &EthernetNetwork::smiSwitchAccessorSettings[2]);
    uint16_t value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(accessor.read(27, 0, &value).hasError());
    }
    report(state, tree.bus());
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
    bxr::SystemRoot::set(sandbox);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double one = reporter.times["BM_OneRegisterRead"];
    for (const char* name : {"BM_GetAllEthernetProperties", "BM_LinkPollingCycle"}) {
        const double time = reporter.times[name];
        if (time > 0 && one > 0) {
            std::printf("%s: %.1f x one register read on the simulated bus\n", name, time / one);
        }
    }
    return 0;
}
