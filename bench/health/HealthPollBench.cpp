// One poll of the health poller on the simulated chassis (the three monitors
// of a healthy chassis and a seated ZARN-PDX-B drawer whose part number the
// poll reads), against an anchor in the same run: one register read of one
// monitor on the same bus. Both pay the simulation's per-transfer costs (the
// chip model and one transaction-log line each), so the ratio says how many
// single reads a poll is worth. Counters give a poll's transfers and the
// bytes it puts on the wire (address bytes included); the README turns them
// into bus time at 100 kHz. The drawer's 3 s presence poll is measured too.
//
//   build/bench/bench_health [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include "health/Emc2300.h"
#include "health/ZarnHealthStatus.h"
#include "runtime/hw/I2cDevice.h"
#include "sim/SimChassis.h"
#include "sim/SimPlatform.h"
#include "support/RatioReporter.h"
#include "support/SimSandbox.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

std::string sandbox;

// Counts what a bus puts on the wire: one address byte per message, the
// register address, the data.
class CountingI2cBus : public I2cBus
{
public:
    explicit CountingI2cBus(I2cBus* bus) : bus_(bus) {}

    void lock() override { bus_->lock(); }
    void unlock() override { bus_->unlock(); }
    ErrorCode reset() override { return bus_->reset(); }
    ErrorCode read(uint8_t address, uint32_t registerAddress, uint8_t* data, uint32_t length,
                   const Settings* settings) override
    {
        ++transfers;
        // Address and register, then the address again and the data.
        bytes += 2u + settings->registerAddressSize + length;
        return bus_->read(address, registerAddress, data, length, settings);
    }
    ErrorCode write(uint8_t address, uint32_t registerAddress, const uint8_t* data, uint32_t length,
                    const Settings* settings) override
    {
        ++transfers;
        bytes += 1u + settings->registerAddressSize + length;
        return bus_->write(address, registerAddress, data, length, settings);
    }

    uint64_t transfers = 0;
    uint64_t bytes = 0;

private:
    I2cBus* bus_;
};

// The standard chassis as the platform, the poller on a counting view of
// its bus, drawer 1 announced.
class PolledChassis
{
public:
    PolledChassis()
        : chassis_(sandbox),
          platform_((chassis_.populateStandard(), chassis_)),
          bus_((bxr::Platform::select(&platform_), platform_.i2cBus("/dev/i2c-2")))
    {
        ZarnHealthStatus::init(&bus_, true);
        health()->getPowerDrawer1().tick();
        health()->readValues();
        bus_.transfers = 0;
        bus_.bytes = 0;
    }
    ~PolledChassis()
    {
        ZarnHealthStatus::destroy();
        bxr::Platform::select(nullptr);
    }
    static ZarnHealthStatus* health() { return ZarnHealthStatus::getInstance(); }
    CountingI2cBus& bus() { return bus_; }

private:
    sim::SimChassis chassis_;
    sim::SimPlatform platform_;
    CountingI2cBus bus_;
};

void report(benchmark::State& state, const CountingI2cBus& bus)
{
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["transfers"] = static_cast<double>(bus.transfers) / iterations;
    state.counters["bytes"] = static_cast<double>(bus.bytes) / iterations;
}

void BM_HealthPoll(benchmark::State& state)
{
    PolledChassis chassis;
    for (auto _ : state) {
        PolledChassis::health()->readValues();
    }
    report(state, chassis.bus());
}
BENCHMARK(BM_HealthPoll)->UseRealTime();

void BM_DrawerPresencePoll(benchmark::State& state)
{
    PolledChassis chassis;
    for (auto _ : state) {
        PolledChassis::health()->getPowerDrawer1().tick();
    }
    report(state, chassis.bus());
}
BENCHMARK(BM_DrawerPresencePoll)->UseRealTime();

// The anchor: one voltage register of the motherboard monitor.
void BM_OneRegisterRead(benchmark::State& state)
{
    PolledChassis chassis;
    I2cDevice device(&chassis.bus(), ZarnHealthStatus::kHsmbMonitorAddress, &Emc2300::i2cSettings);
    Emc2300 chip(&device);
    float volts = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(chip.getVoltage(Emc2300::vcc, &volts).hasError());
    }
    report(state, chassis.bus());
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
    const double poll = reporter.times["BM_HealthPoll"];
    const double one = reporter.times["BM_OneRegisterRead"];
    if (poll > 0 && one > 0) {
        std::printf("one poll: %.1f x one register read on the simulated bus\n", poll / one);
    }
    return 0;
}
