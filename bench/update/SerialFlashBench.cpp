// Writing and verifying a 64 KiB image with Debian's stm32flash through the
// flasher, against the chassis's serial bootloader paced at 115200 baud
// 8E1. The floor is the line itself: the image crosses it twice (written,
// then read back) at 10,473 bytes/s; the program's commands, erases and
// acknowledgements are what the run spends above it.
#include "support/SimSandbox.h"

#include "runtime/SystemRoot.h"
#include "sim/McuFlash.h"
#include "sim/SerialBootloader.h"
#include "sim/SimChassis.h"
#include "update/DfuFlasherManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr uint32_t kImageSize = 64 * 1024;

SimSandbox* sandbox = nullptr;
sim::SimChassis* chassis = nullptr;

std::string writeImage()
{
    std::string bytes(kImageSize, '\0');
    for (uint32_t i = 0; i < kImageSize; ++i) {
        bytes[i] = static_cast<char>((i * 131u + 7u) >> 3);
    }
    std::string path = sandbox->path() + "/image.bin";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

void BM_WriteAndVerify64KiB(benchmark::State& state)
{
    const std::string image = writeImage();
    sim::SerialBootloader::Settings settings;
    settings.paced = true;
    chassis->serialBootloader()->setSettings(settings);
    DfuFlasherManager flashers("/dev/ttymxc1");
    for (auto _ : state) {
        auto flash = std::make_shared<sim::McuFlash>(sim::SerialBootloader::kFlashBase,
                                                     sim::SerialBootloader::kFlashSize,
                                                     sim::SerialBootloader::kPageSize);
        chassis->serialBootloader()->attach("IB1", flash, nullptr);
        auto flasher = flashers.acquireDfuFlasher();
        if (flasher->write(image, "0x08000000", kImageSize, true).hasError()) {
            state.SkipWithError("stm32flash failed");
            break;
        }
    }
    const double floorSeconds = 2.0 * kImageSize /
                                (static_cast<double>(sim::SerialBootloader::kBaudRate) /
                                 sim::SerialBootloader::kBitsPerByte);
    state.counters["floor_s"] = floorSeconds;
}
BENCHMARK(BM_WriteAndVerify64KiB)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    SimSandbox box;
    if (!box.ready()) {
        return 1;
    }
    sandbox = &box;
    auto simulated = std::make_unique<sim::SimChassis>(box.path());
    simulated->populateStandard();
    chassis = simulated.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
