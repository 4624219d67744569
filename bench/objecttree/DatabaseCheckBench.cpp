// The start-up's integrity check of the settings database, as the bootstrap
// runs it: "PRAGMA quick_check(1)" on the open connection, over the file
// named by ZARN_BENCH_DATABASE (bench/daemon/database-check.sh makes the
// daemon write one and runs this over it), warm in the page cache.
#include <benchmark/benchmark.h>

#include "objecttree/Database.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void BM_QuickCheck(benchmark::State& state)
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
        const bool sound = check.prepare(&database, "PRAGMA quick_check(1);") == 0 &&
                           check.executeStep() == 1 &&
                           std::strcmp(check.getColumnString(0), "ok") == 0;
        if (!sound) {
            state.SkipWithError("the database fails its check");
            return;
        }
    }
}
BENCHMARK(BM_QuickCheck)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
