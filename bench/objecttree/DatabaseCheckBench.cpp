// The start-up's integrity check of the settings database, as the bootstrap
// runs it: "PRAGMA integrity_check(1)" on the open connection, over the file
// named by ZARN_BENCH_DATABASE (bench/daemon/database-check.sh makes the
// daemon write one and runs this over it), warm in the page cache. Beside
// it, SQLite's quick check, which reads every page but compares no index
// with its table: the floor of a check that reads the whole file.
#include <benchmark/benchmark.h>

#include "objecttree/Database.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void runCheck(benchmark::State& state, const char* pragma)
{
    const char* path = std::getenv("ZARN_BENCH_DATABASE");
    if (path == nullptr || path[0] == '\0') {
        state.SkipWithError("ZARN_BENCH_DATABASE names no database");
        return;
    }
    Database database;
    // Read-only: the file stays as the daemon left it.
    if (database.open(path, true, nullptr, false) != 0) {
        state.SkipWithError("the database does not open");
        return;
    }
    for (auto _ : state) {
        Database::Statement check;
        const bool sound = check.prepare(&database, pragma) == 0 && check.executeStep() == 1 &&
                           std::strcmp(check.getColumnString(0), "ok") == 0;
        if (!sound) {
            state.SkipWithError("the database fails its check");
            return;
        }
    }
}

void BM_IntegrityCheck(benchmark::State& state)
{
    runCheck(state, "PRAGMA integrity_check(1);");
}
BENCHMARK(BM_IntegrityCheck)->Unit(benchmark::kMicrosecond);

void BM_QuickCheck(benchmark::State& state)
{
    runCheck(state, "PRAGMA quick_check(1);");
}
BENCHMARK(BM_QuickCheck)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
