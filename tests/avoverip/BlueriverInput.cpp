#include "BlueriverInput.h"

#include "avoverip/Client.h"
#include "avoverip/DeviceManager.h"
#include "avoverip/WebsocketChannel.h"
#include "runtime/TimerService.h"

#include <sstream>

namespace {

// Takes every text; the harness only looks at what the client does with
// the answers.
class AcceptingChannel : public bxr::WebsocketChannel
{
public:
    std::error_code sendText(const std::string&) override { return {}; }
    std::error_code disconnect() override { return {}; }
};

}  // namespace

void runBlueriverInput(const std::string& bytes)
{
    // Never started: the time-out is not what is fuzzed.
    static TimerService timers;
    AcceptingChannel channel;
    bxr::blueriver::Client client(channel, timers);
    bxr::blueriver::DeviceManager devices(&client);
    const auto ignore = [](rapidjson::Value&) {};
    client.sendCommand("get 0a1b2c3d4e5f settings", ignore, ignore);
    devices.setProperty(bxr::blueriver::DeviceId("0a1b2c3d4e5f"), "a.b", "1", ignore, ignore);
    client.onConnect();

    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
        if (line == "#connect") {
            client.onConnect();
        } else if (line == "#drop") {
            client.onDisconnect();
        } else {
            client.onReceive(line.c_str(), static_cast<unsigned>(line.size()));
        }
    }
    client.onDisconnect();
}
