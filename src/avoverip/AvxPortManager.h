#pragma once

#include "avoverip/AvxPort.h"
#include "avoverip/CallbackGuard.h"
#include "avoverip/Client.h"
#include "avoverip/DeviceId.h"
#include "avoverip/DeviceManager.h"
#include "runtime/BxrLogger.h"
#include "runtime/BxrRecursiveMutex.h"

#include <rapidjson/document.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace bxr {
namespace blueriver {

// The AVX ports somebody watches, kept in step with the control server: a
// port's settings are pulled when it is first watched, when it (re)appears
// and after every reconnection of the server; device events and settings
// answers update its observables.
//
// The list refers to the ports weakly; the holders of watchAvxPort's
// pointers own them, and the release of the last one unregisters and
// deletes the port. A port being released counts as absent everywhere.
//
// Lock order: the manager mutex, then the client's queue mutex (a pull
// queues its command while the mutex may be held). The mutex guards the
// list only: no observable is written and no handler runs under it, and
// the client never calls back under its queue mutex.
class AvxPortManager
{
public:
    static constexpr std::size_t kReservedPorts = 24;
    static constexpr const char* kSettings = "settings";

    // Neither is owned; both outlive the manager, and every port goes
    // before the manager does.
    AvxPortManager(Client* client, DeviceManager* deviceManager);
    ~AvxPortManager();
    AvxPortManager(const AvxPortManager&) = delete;
    AvxPortManager& operator=(const AvxPortManager&) = delete;

    // The port of the id, made (and its settings pulled) on first use;
    // empty for an invalid id.
    std::shared_ptr<AvxPort> watchAvxPort(const DeviceId& id);
    // The registered port of the id, or empty.
    std::shared_ptr<AvxPort> getAvxPort(const DeviceId& id);
    // "get <id> settings", its answer parsed when it comes.
    void pullAvxPortSettings(const DeviceId& id);

    // On the client's connection delegate (true on a callback worker after
    // the handshake, false on the websocket thread).
    void blueriverConnectionChanged(bool connected);
    // On the device manager's delegates.
    void onConnectionChanged(const DeviceId& id, bool connected);
    void onSettingsChanged(const DeviceId& id, rapidjson::Value& device);
    void onDeviceInfoChanged(const DeviceId& id, rapidjson::Value& device);
    // One element of a "devices" array.
    void parseSettings(const DeviceId& id, rapidjson::Value& device);

    // Registered ports, counting one whose release has not yet finished
    // with the manager (after it, the manager may go); for tests.
    std::size_t getPortCount();

private:
    struct Entry
    {
        AvxPort* port;
        std::weak_ptr<AvxPort> weak;
    };

    // The port's last holder let it go.
    void release(AvxPort* port);
    // Holders of every registered port, in creation order.
    std::vector<std::shared_ptr<AvxPort>> livePorts();
    void settingsArrived(const DeviceId& id, rapidjson::Value& result);
    // The peer's and the port's own presence; a port that appears has its
    // settings pulled when asked.
    void followConnection(const DeviceId& id, bool connected, bool pullWhenNew);

    bxr::RecursiveMutex mutex_;
    std::vector<Entry> ports_;
    Client* client_;
    DeviceManager* deviceManager_;
    bxr::Log::Logger logger_;
    // Answers to pulls may come after the manager is gone.
    detail::CallbackGuard guard_;
};

}  // namespace blueriver
}  // namespace bxr
