// Request lines of a controller on the router room, run in-process through
// the protocol's parser and the tree over the daemon's database (synchronous
// FULL), as the command processor runs them:
//   CALL /MEDIA/XP/AUDIO:switch(...) with 1, 16 and 64 destinations; every
//     item is performed and its layer saved on its own;
//   CALL /MEDIA/PRESET/<name>:load() recalling 64 AUDIO routes.
// The anchor is BM_BareSqliteTransaction: one bare SQLite commit of the
// rows one save of the AUDIO layer writes. The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include "RouterRoomOnDisk.h"

#include <cstdio>
#include <string>

namespace {

// Outputs 1..count from inputs offset+1..offset+count.
std::string switchLine(unsigned count, unsigned offset)
{
    std::string line = "CALL /MEDIA/XP/AUDIO:switch(";
    for (unsigned n = 1; n <= count; ++n) {
        line += (n > 1 ? ";I" : "I") + std::to_string(n + offset) + ":O" + std::to_string(n);
    }
    return line + ")";
}

void BM_SwitchAudioLine(benchmark::State& state)
{
    RouterRoomOnDisk room;
    const auto count = static_cast<unsigned>(state.range(0));
    const std::string lines[2] = {switchLine(count, 0), switchLine(count, 1)};
    runLinesInTurn(state, room, lines, "=OK", state.range(0));
}
BENCHMARK(BM_SwitchAudioLine)->Arg(1)->Arg(16)->Arg(64)->UseRealTime();

void BM_LoadAudioPreset64(benchmark::State& state)
{
    RouterRoomOnDisk room;
    bool ready = room.ok();
    // P0 holds outputs 1..64 on inputs 1..64, P1 on inputs 2..65.
    for (unsigned p = 0; p < 2 && ready; ++p) {
        const std::string switched = room.run(switchLine(64, p));
        const std::string created =
            room.run("CALL /MEDIA/PRESET:create(P" + std::to_string(p) + ",AUDIO)");
        ready = switched.find("=OK") != std::string::npos && created.compare(0, 2, "mO") == 0;
        if (!ready) {
            fprintf(stderr, "[%s] [%s]\n", switched.c_str(), created.c_str());
        }
    }
    if (!ready) {
        state.SkipWithError("presets could not be made");
        return;
    }
    const std::string lines[2] = {"CALL /MEDIA/PRESET/P0:load()", "CALL /MEDIA/PRESET/P1:load()"};
    runLinesInTurn(state, room, lines, "=Ok", 64);
}
BENCHMARK(BM_LoadAudioPreset64)->UseRealTime();

}  // namespace
