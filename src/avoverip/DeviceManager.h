#pragma once

#include "avoverip/CallbackGuard.h"
#include "avoverip/Client.h"
#include "avoverip/DeviceId.h"
#include "runtime/BxrLogger.h"
#include "runtime/MulticastDelegate.h"

#include <rapidjson/document.h>

#include <string>

namespace bxr {
namespace blueriver {

// The device level of the AV-over-IP API: property and custom commands for
// one device, and the server's device events turned into three delegates.
//
// Events arrive on the client's event worker; the settings and device-info
// delegates fire from a command's answer, on a worker of the client's
// callback pool, so they can run beside a later event.
class DeviceManager
{
public:
    using Callback = Client::Callback;

    // Not owned; must outlive the device manager.
    explicit DeviceManager(Client* client);
    virtual ~DeviceManager();
    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

    // "set <id> property <name> <value>"; names and values go as written.
    void setProperty(const DeviceId& id, const std::string& name, const std::string& value,
                     Callback onSuccess, Callback onFailure);
    // "get <id> <name>".
    void getProperty(const DeviceId& id, const std::string& name, Callback onSuccess,
                     Callback onFailure);
    // The template with its first "%s" replaced by the id, as text: every
    // other character, "%" included, goes unchanged.
    void sendCustomCommand(const DeviceId& id, const std::string& command, Callback onSuccess,
                           Callback onFailure);

    // On the client's event delegate.
    void parseEvent(rapidjson::Value& event);

    // (id, false) when a device disconnects; (id, true) when its
    // description becomes available.
    bxr::MulticastDelegate<void(const DeviceId&, bool)> connectionDelegate;
    // One device object (an element of the details' "devices") per call.
    bxr::MulticastDelegate<void(const DeviceId&, rapidjson::Value&)> settingsDelegate;
    bxr::MulticastDelegate<void(const DeviceId&, rapidjson::Value&)> deviceInfoDelegate;

private:
    // Asks for the details of a device event and fires the delegate once
    // per device they list.
    void requestDetails(int requestId, bool settings);
    void detailsArrived(int requestId, bool settings, rapidjson::Value& result);

    bxr::Log::Logger logger_;
    Client* client_;
    // Answers may come after this object is gone.
    detail::CallbackGuard guard_;
};

}  // namespace blueriver
}  // namespace bxr
