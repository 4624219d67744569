// /MANAGEMENT/ETHERNET on the simulated chassis: GET of every property of
// every port (what "GET /MANAGEMENT/ETHERNET/*.*" reads: each counter anew,
// each 88E6193X link text from its port status), and one cycle of the link
// polling over its six PHYs without the pauses, against the anchor of
// AudioSwitchBench.cpp in the same run (one switch register read through
// the multi-chip accessor on the same bus). The counter gives the SMI
// accesses per operation; on the device each is one MDIO frame.
//
//   build/bench/bench_network [--benchmark_filter=Ethernet|Link]
#include <benchmark/benchmark.h>

#include "NetworkBench.h"
#include "network/EthernetLinkHandlerThread.h"
#include "network/EthernetNetwork.h"
#include "network/EthernetNode.h"
#include "objecttree/DatabaseInitilazier.h"
#include "objecttree/Property.h"
#include "objecttree/PropertyDescriptorList.h"
#include "runtime/hw/Platform.h"
#include "sim/SimChassis.h"
#include "sim/SimPlatform.h"
#include "support/CountingSmiBus.h"

#include <memory>
#include <string>

namespace {

using network_bench::sandbox;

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
        DatabaseInitilazier::init((sandbox + "/mnt/config/bench.sqlite3").c_str(), false)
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

}  // namespace
