// What a preset costs while many are stored, through the room's request
// lines as the command processor runs them: a create and a delete of one
// more preset with 0, 1,000 and 20,000 stored (BM_CreateAndDeletePreset;
// flat: the one with none stored is the floor), and the listing of the
// stored presets, `GET /MEDIA/PRESET` (BM_ListPresets; linear: the floor is
// the same reply lines written from a vector of the names,
// BM_ListPresetNamesBare). CPU time per request, as a create's and a
// delete's real time is mostly the sync of their transaction.
#include <benchmark/benchmark.h>

#include "PresetDatabase.h"
#include "RouterRoomOnDisk.h"
#include "support/RatioReporter.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// A room on a copy of the database with that many presets: the benchmark
// changes what it runs on.
class RoomWithPresets
{
public:
    explicit RoomWithPresets(int64_t presets)
    {
        const std::string stored = presetDatabase(presets);
        if (stored.empty()) {
            return;
        }
        const std::string work = benchSandbox() + "/scale.sqlite3";
        std::filesystem::copy_file(stored, work, std::filesystem::copy_options::overwrite_existing);
        room_ = std::make_unique<RouterRoomOnDisk>(nullptr, work);
    }
    bool ok() const { return room_ && room_->ok(); }
    RouterRoomOnDisk& room() { return *room_; }

private:
    std::unique_ptr<RouterRoomOnDisk> room_;
};

void BM_CreateAndDeletePreset(benchmark::State& state)
{
    RoomWithPresets stored(state.range(0));
    if (!stored.ok()) {
        state.SkipWithError("the room did not start");
        return;
    }
    const std::string lines[2] = {"CALL /MEDIA/PRESET:create(Extra,VIDEO,AUDIO)",
                                  "CALL /MEDIA/PRESET:delete(Extra)"};
    unsigned turn = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        const double start = processCpuMs();
        const std::string reply = stored.room().run(lines[turn++ % 2]);
        cpuMs += processCpuMs() - start;
        if (reply.compare(0, 2, "mO") != 0) {
            state.SkipWithError(reply.c_str());
            break;
        }
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CreateAndDeletePreset)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(20000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ListPresets(benchmark::State& state)
{
    RoomWithPresets stored(state.range(0));
    if (!stored.ok()) {
        state.SkipWithError("the room did not start");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = stored.room().run("GET /MEDIA/PRESET").size();
    }
    // One line a preset, and the node's properties and methods.
    if (bytes < static_cast<size_t>(state.range(0)) * 20) {
        state.SkipWithError("the listing is short");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListPresets)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ListPresetNamesBare(benchmark::State& state)
{
    std::vector<std::string> names;
    for (int64_t i = 1; i <= state.range(0); ++i) {
        names.push_back("P" + std::to_string(i));
    }
    std::string reply;
    for (auto _ : state) {
        reply.clear();
        for (const std::string& name : names) {
            reply += "n- /MEDIA/PRESET/";
            reply += name;
            reply += "\r\n";
        }
        benchmark::DoNotOptimize(reply.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListPresetNamesBare)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

// A create and delete against the one with no preset stored, and a listing
// against the bare lines, with the time per preset listed.
void reportPresetScale(const RatioReporter& reporter)
{
    const auto find = [](const std::map<std::string, double>& values, const std::string& name) {
        const auto found = values.find(name);
        return found != values.end() ? found->second : 0.0;
    };
    const double alone = find(reporter.counters, "BM_CreateAndDeletePreset/0:cpu_ms");
    for (const char* presets : {"1000", "20000"}) {
        const double cpu =
            find(reporter.counters, std::string("BM_CreateAndDeletePreset/") + presets + ":cpu_ms");
        if (alone > 0 && cpu > 0) {
            std::printf(
                "create or delete with %s presets stored: %.2f ms of CPU, %.2f x with none "
                "(%.2f ms)\n",
                presets, cpu, cpu / alone, alone);
        }
        const double listing = find(reporter.cpuTimes, std::string("BM_ListPresets/") + presets);
        const double bare =
            find(reporter.cpuTimes, std::string("BM_ListPresetNamesBare/") + presets);
        if (listing > 0 && bare > 0) {
            const double count = std::stod(presets);
            std::printf(
                "GET /MEDIA/PRESET of %s presets: %.2f ms, %.2f us a preset; %.1f x the "
                "bare lines (%.3f us a preset)\n",
                presets, listing, 1000.0 * listing / count, listing / bare, 1000.0 * bare / count);
        }
    }
}
