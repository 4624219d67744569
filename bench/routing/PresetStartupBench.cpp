// The router room's start on a database that holds many presets, as the
// daemon starts it after a restart: the bootstrap opens and checks the file,
// the room is built and loads every stored preset (BM_StartRoomWithPresets,
// 0 presets being the room's own cost). The floor, in the same run, is a
// bare read of the same rows on a connection of its own
// (BM_ReadPresetRowsBare): one statement over the presets' node rows and
// their stored lists. The rows are the daemon's: one preset is made through
// the room's create method and its rows are copied under new names.
// The ratios and the CPU time per preset are printed at the end.
#include <benchmark/benchmark.h>

#include "PresetDatabase.h"
#include "RouterRoomOnDisk.h"
#include "support/RatioReporter.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

void BM_StartRoomWithPresets(benchmark::State& state)
{
    const std::string path = presetDatabase(state.range(0));
    if (path.empty()) {
        state.SkipWithError("the preset database could not be made");
        return;
    }
    double cpuMs = 0;
    for (auto _ : state) {
        const double cpuStart = processCpuMs();
        const auto start = std::chrono::steady_clock::now();
        RouterRoomOnDisk room(nullptr, path);
        const auto built = std::chrono::steady_clock::now();
        cpuMs += processCpuMs() - cpuStart;
        if (!room.ok()) {
            state.SkipWithError("the room did not start");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(built - start).count());
    }
    // The room's end is not part of a start.
    state.counters["start_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StartRoomWithPresets)
    ->Arg(0)
    ->Arg(32)
    ->Arg(1000)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ReadPresetRowsBare(benchmark::State& state)
{
    const std::string path = presetDatabase(state.range(0));
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (path.empty() || sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != 0 ||
        sqlite3_prepare_v2(db,
                           "SELECT nodes.id, nodes.name, props.prop, props.value FROM nodes "
                           "JOIN props ON props.nodeid = nodes.id "
                           "WHERE nodes.parent = '/MEDIA/PRESET/';",
                           -1, &statement, nullptr) != SQLITE_OK) {
        state.SkipWithError("the preset database does not open");
        sqlite3_close(db);
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            bytes += static_cast<size_t>(sqlite3_column_bytes(statement, 1)) +
                     static_cast<size_t>(sqlite3_column_bytes(statement, 3));
            benchmark::DoNotOptimize(sqlite3_column_text(statement, 3));
        }
        sqlite3_reset(statement);
    }
    benchmark::DoNotOptimize(bytes);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadPresetRowsBare)
    ->Arg(32)
    ->Arg(1000)
    ->Arg(20000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The time per preset above the room's own, and the ratio to the bare read.
// CPU time: the start's real time also holds the syncs of the rows the room
// writes at every start, which vary by tens of milliseconds here.
void reportPresetStartup(const RatioReporter& reporter)
{
    const auto find = [](const std::map<std::string, double>& values, const std::string& name) {
        const auto found = values.find(name);
        return found != values.end() ? found->second : 0.0;
    };
    const double empty = find(reporter.counters, "BM_StartRoomWithPresets/0:start_cpu_ms");
    for (const char* presets : {"32", "1000", "20000"}) {
        const double start = find(
            reporter.counters, std::string("BM_StartRoomWithPresets/") + presets + ":start_cpu_ms");
        const double bare =
            find(reporter.cpuTimes, std::string("BM_ReadPresetRowsBare/") + presets);
        if (start > 0 && empty > 0 && bare > 0) {
            const double count = std::stod(presets);
            std::printf(
                "room start with %s presets: %.1f ms of CPU above the room's own, %.1f us "
                "a preset; %.1f x the bare read of their rows (%.2f us a preset)\n",
                presets, start - empty, 1000.0 * (start - empty) / count, (start - empty) / bare,
                1000.0 * bare / count);
        }
    }
}
