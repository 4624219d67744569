#pragma once

// The 16-slot frame's router room on a database file of the bench's
// sandbox, run in-process through the protocol's parser and the tree, as
// the command processor runs request lines. VIDEO goes to a stand-in router
// unless a bench brings its own.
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

#include <filesystem>
#include <memory>
#include <string>

extern std::string benchSandbox();

class SilentClient : public ProtocolClient
{
public:
    void sendResponse() override { response_.clear(); }
};

class RouterRoomOnDisk
{
public:
    // On a new database, or on the given file as it is (a restart).
    explicit RouterRoomOnDisk(CrosspointHardwareInterface* video = nullptr,
                              const std::string& existingDatabase = std::string())
        : video_(24, 24, CpuLog::getLog(), "HW"),
          audio_(88, 88, CpuLog::getLog(), "EthernetNetwork")
    {
        DatabaseInitilazier::registerModel(
            "CrosspointDatabaseModel",
            []() -> Database::Initializer* { return CrosspointDatabaseModel::getInstance(); });
        DatabaseInitilazier::registerModel("IoNamesDatabaseModel", []() -> Database::Initializer* {
            return IoNamesDatabaseModel::getInstance();
        });
        // Every run starts from an empty database unless it is given one.
        std::string path = existingDatabase;
        if (path.empty()) {
            path = benchSandbox() + "/room.sqlite3";
            std::filesystem::remove(path);
        }
        ok_ = !DatabaseInitilazier::init(path.c_str(), false).hasError();
        management_.reset(
            new CrosspointManagement(DatabaseInitilazier::getInstance()->getDatabase(), nullptr));
        management_->initPhysicalCrosspointManagement(nullptr, nullptr, nullptr);
        management_->setVideoCrosspointHardwareInterface(video != nullptr ? video : &video_);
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

// Runs the two lines in turn for the benchmark's iterations, so every item
// changes what it touches; a reply without `success` ends the run.
inline void runLinesInTurn(benchmark::State& state, RouterRoomOnDisk& room,
                           const std::string (&lines)[2], const char* success, int64_t itemsPerLine)
{
    if (!room.ok()) {
        state.SkipWithError("room did not build");
        return;
    }
    unsigned turn = 0;
    for (auto _ : state) {
        if (room.run(lines[turn++ % 2]).find(success) == std::string::npos) {
            state.SkipWithError("request refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * itemsPerLine);
}
