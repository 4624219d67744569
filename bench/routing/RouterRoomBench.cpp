// Request lines of a controller on the router room, run in-process through
// the protocol's parser and the tree over the daemon's database (synchronous
// FULL), as the command processor runs them:
//   CALL /MEDIA/XP/AUDIO:switch(...) with 1, 16 and 64 destinations; every
//     item is performed and its layer saved on its own;
//   CALL /MEDIA/PRESET/<name>:load() recalling 64 AUDIO routes.
// The anchor is BM_BareSqliteTransaction: one bare SQLite commit of the
// rows one save of the AUDIO layer writes. The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include "objecttree/Bx3Node.h"
#include "objecttree/DatabaseInitilazier.h"
#include "objecttree/NodeStructure.h"
#include "protocol/BX3CommandParser.h"
#include "protocol/BX3ResponseGenerator.h"
#include "protocol/Bx3ProtocolMessage.h"
#include "protocol/ProtocolClient.h"
#include "routing/CrosspointDatabaseModel.h"
#include "routing/CrosspointManagement.h"
#include "routing/IoNamesDatabaseModel.h"
#include "routing/PhysicalCrosspoint.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/PlainPortsBuilder.h"
#include "routing/RoomConfig.h"
#include "routing/RoomNameNode.h"
#include "routing/StandInCrosspoint.h"
#include "runtime/CpuLog.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

extern std::string benchSandbox();

namespace {

class SilentClient : public ProtocolClient
{
public:
    void sendResponse() override { response.clear(); }
};

// The 16-slot frame's router room over stand-in routers.
class RouterRoomOnDisk
{
public:
    RouterRoomOnDisk()
        : video_(24, 24, CpuLog::getLog(), "HW"),
          audio_(88, 88, CpuLog::getLog(), "EthernetNetwork")
    {
        DatabaseInitilazier::registerModel(
            "CrosspointDatabaseModel",
            []() -> Database::Initializer* { return CrosspointDatabaseModel::getInstance(); });
        DatabaseInitilazier::registerModel("IoNamesDatabaseModel", []() -> Database::Initializer* {
            return IoNamesDatabaseModel::getInstance();
        });
        // Every run starts from an empty database.
        const std::string path = benchSandbox() + "/room.sqlite3";
        std::filesystem::remove(path);
        ok_ = !DatabaseInitilazier::init(path.c_str(), false).hasError();
        management_.reset(
            new CrosspointManagement(DatabaseInitilazier::getInstance()->getDatabase(), nullptr));
        management_->initPhysicalCrosspointManagement(nullptr, nullptr, nullptr);
        management_->setVideoCrosspointHardwareInterface(&video_);
        management_->setPortNumbers(LAYER_VIDEO, 24, 24);
        management_->setAudioCrosspointHardwareInterface(&audio_);
        management_->setPortNumbers(LAYER_AUDIO, 88, 88);
        RoomConfig::setRoomPortsBuilder(&builder_);
        management_->updateLayers(false);
        for (LayerType_t layer : {LAYER_VIDEO, LAYER_AUDIO}) {
            PhysicalCrosspointManager::getInstance()
                ->getPhysicalCrosspoint(layer)
                ->loadStartupCrosspointState(CROSSPOINT_STATE_STORED);
        }
        CrosspointManagement::setRoomNodeBuilder(&RoomNameNode::build);
        root_ = std::make_shared<Bx3Node>("");
        management_->initLogicalCrosspointManagement(root_.get());
        NodeStructure::getInstance()->setRootNode(root_);
        ok_ = ok_ && CrosspointManagement::getRoomBase() != nullptr;
    }
    ~RouterRoomOnDisk()
    {
        NodeStructure::getInstance()->resetRootNode();
        root_.reset();
        management_.reset();
        PhysicalCrosspointManager::destroyInstance();
        CrosspointManagement::setRoomNodeBuilder(nullptr);
        RoomConfig::setRoomPortsBuilder(nullptr);
        DatabaseInitilazier::destroyInstance();
    }

    bool ok() const { return ok_; }

    // The reply line, as the command processor would send it.
    std::string run(const std::string& line)
    {
        const std::string request = line + "\r\n";
        Bx3ProtocolMessage message(request.c_str(), &client_);
        BX3CommandParser parser;
        const Bx3ErrorCodes_t parsed = parser.parseBX3Command(&message);
        if (parsed != BX3_OK) {
            message.setParseErrorPresent(parsed);
        } else {
            message.execute();
        }
        BX3ResponseGenerator generator;
        generator.generateResponse(&message);
        return message.getResponse().data();
    }

private:
    StandInCrosspoint video_;
    StandInCrosspoint audio_;
    PlainPortsBuilder builder_;
    std::unique_ptr<CrosspointManagement> management_;
    std::shared_ptr<Bx3Node> root_;
    SilentClient client_;
    bool ok_ = false;
};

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
    if (!room.ok()) {
        state.SkipWithError("room did not build");
        return;
    }
    const auto count = static_cast<unsigned>(state.range(0));
    // Two lines in turn, so every item changes its destination.
    const std::string lines[2] = {switchLine(count, 0), switchLine(count, 1)};
    unsigned turn = 0;
    for (auto _ : state) {
        if (room.run(lines[turn++ % 2]).find("=OK") == std::string::npos) {
            state.SkipWithError("switch refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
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
    unsigned turn = 0;
    for (auto _ : state) {
        if (room.run(lines[turn++ % 2]).find("=Ok") == std::string::npos) {
            state.SkipWithError("load refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_LoadAudioPreset64)->UseRealTime();

}  // namespace
