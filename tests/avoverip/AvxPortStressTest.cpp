// Ports, their nodes and their audio embedders made and dropped over and
// over while the server reports on their chips from another thread: no
// handler may run on a port, node or embedder that is gone (the sanitizer
// build runs this too).
#include "AvxPortsFixture.h"
#include "avoverip/AvxPortNode.h"
#include "avoverip/VyrAudioEmbedder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using bxr::VyrAudioEmbedder;
using bxr::blueriver::AudioSource;
using bxr::blueriver::AvxPort;
using bxr::blueriver::AvxPortNode;
using Event = sim::AvOverIpServer::Event;

constexpr int kCycles = 100;
constexpr int kOutputs = 4;

// What a board's output holds of its port.
struct Output
{
    explicit Output(const std::shared_ptr<AvxPort>& avxPort)
        : port(avxPort),
          node(std::make_shared<AvxPortNode>(avxPort, "")),
          embedder(
              &avxPort->remoteConnected, 1,
              [weak = std::weak_ptr<AvxPort>(avxPort)](AudioSource source,
                                                       const VyrAudioEmbedder::Outcome& outcome) {
                  const std::shared_ptr<AvxPort> held = weak.lock();
                  return held && !held->setRemoteProperty(
                                     "source", std::to_string(static_cast<int>(source)),
                                     [outcome](rapidjson::Value&) { outcome(true); },
                                     [outcome](rapidjson::Value&) { outcome(false); });
              },
              [weak = std::weak_ptr<AvxPort>(avxPort)](bool remove,
                                                       const VyrAudioEmbedder::Outcome& outcome) {
                  const std::shared_ptr<AvxPort> held = weak.lock();
                  return held && !held->setProperty(
                                     "remove", remove ? "true" : "false",
                                     [outcome](rapidjson::Value&) { outcome(true); },
                                     [outcome](rapidjson::Value&) { outcome(false); });
              })
    {}
    std::shared_ptr<AvxPort> port;
    std::shared_ptr<AvxPortNode> node;
    VyrAudioEmbedder embedder;
};

class AvxPortStressTest : public AvxPortsFixture
{
};

TEST_F(AvxPortStressTest, SeatAndUnseatCyclesUnderServerEventsLeaveNoPortBehind)
{
    std::atomic<bool> running{true};
    std::thread events([&] {
        for (int i = 0; running.load(); ++i) {
            const int n = i % kOutputs + 1;
            const Event kinds[] = {Event::SettingsChanged, Event::DeviceDisconnected,
                                   Event::DeviceInfoAvailable};
            server_.pushEvent(kinds[i % 3], (i % 2 == 0 ? chip(n) : receiver(n)).toString());
            if (i % 50 == 49) {
                server_.dropConnections();
            }
            // The server's pace: an event every 2 ms, beside the cycles.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        std::vector<std::unique_ptr<Output>> outputs;
        for (int n = 1; n <= kOutputs; ++n) {
            outputs.push_back(std::make_unique<Output>(manager_->watchAvxPort(chip(n))));
            outputs.back()->embedder.updateEmbedAudio(cycle % 2 == 0 ? AudioSource::AudioLayer
                                                                     : AudioSource::Off);
        }
        if (cycle % 10 == 0) {
            // Let some of the answers land on live ports (at most half a
            // second: the cycles go on either way).
            waitUntil([&] { return outputs[0]->port->connected.get(); },
                      std::chrono::milliseconds(500));
        }
        // Unseated: dropped in the middle of whatever the server says.
    }
    running = false;
    events.join();
    // Answers still on their way hold nothing for long.
    EXPECT_TRUE(waitUntil([&] { return manager_->getPortCount() == 0; }));
}

}  // namespace
