// One /HEALTH aggregation and one motherboard fan calculation with all 16
// slots holding an operational board whose health mirror shows 16
// temperatures, and a GET of every property below /HEALTH run through the
// BX3 language, against an anchor in the same run: a GET of one property
// of the same tree. The board mirrors are plain nodes holding the texts a
// board's mirror caches (the aggregation and the fan control only read
// them), so the figures are the daemon's own work, not the link's.
//
//   build/bench/bench_health_aggregation [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include "health/HealthBoardSource.h"
#include "health/ZarnAdaptiveFanControl.h"
#include "health/ZarnHealthNode.h"
#include "objecttree/NodeStructure.h"
#include "objecttree/PropertyText.h"
#include "protocol/BX3CommandParser.h"
#include "protocol/BX3ResponseGenerator.h"
#include "protocol/Bx3ProtocolMessage.h"
#include "protocol/ProtocolClient.h"
#include "support/RatioReporter.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned int kTemperatures = 16;

class OperationalBoards : public HealthBoardSource
{
public:
    OperationalBoards() { install(this); }
    ~OperationalBoards() override { install(nullptr); }
    bool isBoardCommunicationGood() override { return true; }
    int getBoardState(unsigned int) override { return kOperational; }
    bool findMisplacedBoard() override { return false; }
};

class DiscardingClient : public ProtocolClient
{
public:
    void sendResponse() override
    {
        bytes += response_.size();
        response_.clear();
    }
    size_t bytes = 0;
};

// /HEALTH with its lists and 16 board mirrors, each with its states and 16
// temperatures, and the four module children.
class FullChassis
{
public:
    FullChassis()
        : root_(std::make_shared<Bx3Node>("")), health_(std::make_shared<ZarnHealthNode>())
    {
        root_->addChildNode(health_);
        NodeStructure::getInstance()->setRootNode(root_.get());
        for (unsigned int index = 0; index < HealthBoardSource::kBoardCount; ++index) {
            addChild(HealthBoardSource::kBoardNames[index], true);
        }
        for (const char* module : {"CECU", "HSMB", "POWERDRAWER1", "POWERDRAWER2"}) {
            addChild(module, false);
        }
        // Past the two silent start ticks.
        health_->tick();
        health_->tick();
    }
    ~FullChassis() { NodeStructure::getInstance()->resetRootNode(); }

    ZarnHealthNode& health() { return *health_; }
    std::shared_ptr<Bx3Node> healthNode() { return health_; }

private:
    void addChild(const char* name, bool board)
    {
        auto child = std::make_shared<Bx3Node>(name);
        const char* states[] = {"TemperatureState", "VoltageState",     "CurrentState",
                                "FanState",         "PowerDrawerState", "OverallHealthState"};
        for (const char* state : states) {
            child->addProperty(std::make_shared<PropertyText>(state, board ? "Warning" : "OK", 64));
        }
        for (unsigned int i = 0; i < (board ? kTemperatures : 1); ++i) {
            const std::string property = "Temperature" + std::to_string(i);
            char text[100];
            std::snprintf(text, sizeof text, "%u.50 C;0.00;75.00;0.00;85.00;20.00;70.00", 40 + i);
            child->addProperty(std::make_shared<PropertyText>(property.c_str(), text, 100));
        }
        health_->addChildNode(child);
    }

    std::shared_ptr<Bx3Node> root_;
    std::shared_ptr<ZarnHealthNode> health_;
};

size_t run(DiscardingClient& client, const char* line)
{
    Bx3ProtocolMessage message(line, &client);
    BX3CommandParser parser;
    if (parser.parseBX3Command(&message) == BX3_OK) {
        message.execute();
    }
    BX3ResponseGenerator generator;
    generator.generateResponse(&message);
    return message.getResponse().size();
}

void BM_HealthAggregation(benchmark::State& state)
{
    OperationalBoards boards;
    FullChassis chassis;
    for (auto _ : state) {
        chassis.health().tick();
    }
}
BENCHMARK(BM_HealthAggregation)->UseRealTime();

void BM_HsmbFanDrive(benchmark::State& state)
{
    OperationalBoards boards;
    FullChassis chassis;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZarnAdaptiveFanControl(chassis.healthNode()).calculateHsmbPwm());
    }
}
BENCHMARK(BM_HsmbFanDrive)->UseRealTime();

void BM_GetAllHealth(benchmark::State& state)
{
    OperationalBoards boards;
    FullChassis chassis;
    DiscardingClient client;
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = run(client, "GET /HEALTH/*.*\r\n");
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GetAllHealth)->UseRealTime();

// The anchor: one property of the same tree.
void BM_GetOneProperty(benchmark::State& state)
{
    OperationalBoards boards;
    FullChassis chassis;
    DiscardingClient client;
    for (auto _ : state) {
        benchmark::DoNotOptimize(run(client, "GET /HEALTH/IB1.Temperature0\r\n"));
    }
}
BENCHMARK(BM_GetOneProperty)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double one = reporter.times["BM_GetOneProperty"];
    if (one > 0) {
        for (const char* name : {"BM_HealthAggregation", "BM_HsmbFanDrive", "BM_GetAllHealth"}) {
            std::printf("%s: %.1f x one GET of one property\n", name, reporter.times[name] / one);
        }
    }
    return 0;
}
