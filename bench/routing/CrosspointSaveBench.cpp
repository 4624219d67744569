// Storing the AUDIO layer after a command, as every switching command of a
// room does (88 connected outputs, 88 inputs, so 88 state rows, 88 deletes
// of input rows and 176 port rows in one transaction), against an anchor in
// the same run: one bare SQLite transaction on a connection of its own
// (synchronous FULL, as the daemon opens its database) that runs the same
// statements with the same values. Both are dominated by the commit's
// syncs, so real time is measured; the ratio is printed at the end.
//
// The databases lie in a fresh directory that becomes the system root.
//
//   build/bench/bench_routing [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include "objecttree/DatabaseInitilazier.h"
#include "routing/CrosspointDatabaseModel.h"
#include "routing/CrosspointManagement.h"
#include "routing/PhysicalCrosspoint.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/RoomManagementLock.h"
#include "runtime/LockGuard.h"
#include "runtime/SystemRoot.h"
#include "support/RatioReporter.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr unsigned short kAudioPorts = 88;

std::string sandbox;

// The AUDIO layer with every output fed by the input of its number, over
// the daemon's own database.
class AudioLayerOnDisk
{
public:
    AudioLayerOnDisk()
    {
        DatabaseInitilazier::registerModel(
            "CrosspointDatabaseModel",
            []() -> Database::Initializer* { return CrosspointDatabaseModel::getInstance(); });
        const std::string path = sandbox + "/db.sqlite3";
        ok_ = !DatabaseInitilazier::init(path.c_str(), false).hasError();
        management_.reset(
            new CrosspointManagement(DatabaseInitilazier::getInstance()->getDatabase(), nullptr));
        PhysicalCrosspointManager* manager = PhysicalCrosspointManager::getInstance();
        manager->setPortNumbers(LAYER_AUDIO, kAudioPorts, kAudioPorts);
        manager->initLayer(LAYER_AUDIO);
        crosspoint()->generateDefaultCrosspointState();
    }
    ~AudioLayerOnDisk()
    {
        management_.reset();
        PhysicalCrosspointManager::destroyInstance();
        DatabaseInitilazier::destroyInstance();
    }

    bool ok() const { return ok_; }
    static PhysicalCrosspoint* crosspoint()
    {
        return PhysicalCrosspointManager::getInstance()->getPhysicalCrosspoint(LAYER_AUDIO);
    }

private:
    bool ok_ = false;
    std::unique_ptr<CrosspointManagement> management_;
};

void BM_SaveAudioLayer(benchmark::State& state)
{
    AudioLayerOnDisk layer;
    if (!layer.ok()) {
        state.SkipWithError("database did not open");
        return;
    }
    for (auto _ : state) {
        LockGuard guard(roommgm_lock);
        if (!AudioLayerOnDisk::crosspoint()->save()) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaveAudioLayer)->UseRealTime();

// The anchor: the same statements on a plain connection.
class BareConnection
{
public:
    BareConnection()
    {
        const std::string path = sandbox + "/bare.sqlite3";
        ok_ = sqlite3_open(path.c_str(), &db_) == SQLITE_OK && exec("PRAGMA synchronous=FULL;") &&
              exec(CrosspointDatabaseModel::getInstance()->getCreateCommand()) &&
              prepare(&state_,
                      "INSERT OR REPLACE INTO crosspoint_state (layer, dst_port_id, "
                      "dst_port_type, src_port_id, src_port_type) VALUES (?, ?, ?, ?, ?);") &&
              prepare(&delete_,
                      "DELETE FROM crosspoint_state WHERE layer=? and dst_port_id=? and "
                      "dst_port_type=?;") &&
              prepare(&setting_,
                      "INSERT OR REPLACE INTO crosspoint_port_settings (layer, port_id, "
                      "port_type, muted_src, muted_dst, locked_src, locked_dst) VALUES (?, ?, "
                      "?, ?, ?, ?, ?);");
        delete CrosspointDatabaseModel::getInstance();
    }
    ~BareConnection()
    {
        sqlite3_finalize(state_);
        sqlite3_finalize(delete_);
        sqlite3_finalize(setting_);
        sqlite3_close(db_);
    }

    bool ok() const { return ok_; }

    bool writeLayer()
    {
        bool done = exec("BEGIN");
        for (int n = 1; n <= kAudioPorts; ++n) {
            done = run(state_, {n, n}, {"OUT", "IN"}) && run(setting_, {n}, {"OUT"}) && done;
        }
        for (int n = 1; n <= kAudioPorts; ++n) {
            done = run(delete_, {n}, {"IN"}) && run(setting_, {n}, {"IN"}) && done;
        }
        return exec("COMMIT") && done;
    }

private:
    bool exec(const char* sql)
    {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    bool prepare(sqlite3_stmt** statement, const char* sql)
    {
        return sqlite3_prepare_v2(db_, sql, -1, statement, nullptr) == SQLITE_OK;
    }
    // Binds "AUDIO", then the port numbers and type texts alternately, then
    // zero flags for the port-settings statement.
    bool run(sqlite3_stmt* statement, std::initializer_list<int> ports,
             std::initializer_list<const char*> types)
    {
        int index = 1;
        sqlite3_bind_text(statement, index++, "AUDIO", -1, SQLITE_TRANSIENT);
        auto type = types.begin();
        for (int port : ports) {
            sqlite3_bind_int(statement, index++, port);
            sqlite3_bind_text(statement, index++, *type++, -1, SQLITE_TRANSIENT);
        }
        while (index <= sqlite3_bind_parameter_count(statement)) {
            sqlite3_bind_int(statement, index++, 0);
        }
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        return done;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* state_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* setting_ = nullptr;
    bool ok_ = false;
};

void BM_BareSqliteTransaction(benchmark::State& state)
{
    BareConnection connection;
    if (!connection.ok()) {
        state.SkipWithError("anchor database did not open");
        return;
    }
    for (auto _ : state) {
        if (!connection.writeLayer()) {
            state.SkipWithError("anchor transaction failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSqliteTransaction)->UseRealTime();

}  // namespace

void reportPresetStartup(const RatioReporter& reporter);
void reportPresetScale(const RatioReporter& reporter);

std::string benchSandbox()
{
    return sandbox;
}

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/zarn-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    sandbox = pattern;
    bxr::SystemRoot::set(sandbox);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double save = reporter.times["BM_SaveAudioLayer"];
    const double bare = reporter.times["BM_BareSqliteTransaction"];
    if (save > 0 && bare > 0) {
        std::printf("save of the AUDIO layer: %.2f x one bare SQLite transaction of its rows\n",
                    save / bare);
        for (const auto& entry : reporter.times) {
            if (entry.first.compare(0, 16, "BM_SwitchAudioLi") == 0 ||
                entry.first.compare(0, 16, "BM_SwitchVideoLi") == 0 ||
                entry.first == "BM_LoadAudioPreset64") {
                std::printf("%s: %.2f x one bare SQLite transaction of the layer's rows\n",
                            entry.first.c_str(), entry.second / bare);
            }
        }
    }
    reportPresetStartup(reporter);
    reportPresetScale(reporter);
    // The chips against the same room over a stand-in router.
    for (const char* destinations : {"1", "24"}) {
        const std::string suffix = std::string("/") + destinations;
        const double chips = reporter.times["BM_SwitchVideoLineOnChips" + suffix];
        const double standIn = reporter.times["BM_SwitchVideoLineStandIn" + suffix];
        if (chips > 0 && standIn > 0) {
            std::printf("VIDEO switch of %s on the chips: %.2f x over a stand-in router\n",
                        destinations, chips / standIn);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(sandbox, ignored);
    return 0;
}
