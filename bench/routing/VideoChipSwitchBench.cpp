// VIDEO switches of the router room on the simulated motherboard: the room
// as RouterRoomBench runs it, its VIDEO layer over the M21148 board driver
// on the chassis's two chip models, their glitch node and the frame's
// update line, against the same room over a stand-in router in the same run.
// Each command performs and saves every item on its own, so a destination
// costs one layer save plus, on the chips, two register writes on each chip
// (with a page selection when needed) and one pulse of the update line.
#include <benchmark/benchmark.h>

#include "RouterRoomOnDisk.h"
#include "app/ZarnGpio.h"
#include "routing/ZarnCrosspointM21148.h"
#include "runtime/SystemRoot.h"
#include "sim/Sandbox.h"
#include "sim/SimChassis.h"
#include "sim/SimPlatform.h"

#include <memory>
#include <string>

namespace {

// Outputs 1..count, each from the input `offset` places further on (mod 24).
std::string videoSwitchLine(unsigned count, unsigned offset)
{
    std::string line = "CALL /MEDIA/XP/VIDEO:switch(";
    for (unsigned n = 1; n <= count; ++n) {
        line += (n > 1 ? ";I" : "I") + std::to_string((n + offset - 1) % 24 + 1) + ":O" +
                std::to_string(n);
    }
    return line + ")";
}

// The standard chassis as the platform and the chips set up on it.
class SimulatedChips
{
public:
    SimulatedChips()
        : ready_(sim::Sandbox::layOut(benchSandbox() + "/chassis")),
          chassis_(benchSandbox() + "/chassis"),
          platform_((chassis_.populateStandard(), chassis_))
    {
        bxr::Platform::select(&platform_);
        gpio_ = std::make_unique<ZarnGpio>();
        line_ = gpio_->getGpio(ZarnGpio::XpSet);
        board_ = std::make_unique<ZarnCrosspointM21148>(
            platform_.spiBus("/dev/spidev3.0"), platform_.spiBus("/dev/spidev3.1"),
            platform_.spiBus("/dev/spidev3.2"), line_.get(), &timers_);
        ready_ = ready_ && board_->init();
    }
    ~SimulatedChips()
    {
        board_.reset();
        line_.reset();
        gpio_.reset();
        bxr::Platform::select(nullptr);
        bxr::SystemRoot::set(benchSandbox());
    }
    bool ready() const { return ready_; }
    CrosspointHardwareInterface* router() { return board_->getCrosspointHardwareInterface(); }

private:
    bool ready_;
    sim::SimChassis chassis_;
    sim::SimPlatform platform_;
    // Not started: the bench polls nothing.
    TimerService timers_;
    std::unique_ptr<ZarnGpio> gpio_;
    std::shared_ptr<Gpio> line_;
    std::unique_ptr<ZarnCrosspointM21148> board_;
};

void runSwitches(benchmark::State& state, RouterRoomOnDisk& room)
{
    const auto count = static_cast<unsigned>(state.range(0));
    const std::string lines[2] = {videoSwitchLine(count, 0), videoSwitchLine(count, 1)};
    runLinesInTurn(state, room, lines, "=OK", state.range(0));
}

void BM_SwitchVideoLineStandIn(benchmark::State& state)
{
    RouterRoomOnDisk room;
    runSwitches(state, room);
}
BENCHMARK(BM_SwitchVideoLineStandIn)->Arg(1)->Arg(24)->UseRealTime();

void BM_SwitchVideoLineOnChips(benchmark::State& state)
{
    SimulatedChips chips;
    if (!chips.ready()) {
        state.SkipWithError("chips did not come up");
        return;
    }
    RouterRoomOnDisk room(chips.router());
    runSwitches(state, room);
}
BENCHMARK(BM_SwitchVideoLineOnChips)->Arg(1)->Arg(24)->UseRealTime();

}  // namespace
