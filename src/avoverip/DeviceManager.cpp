/*
 * Builds command texts for the client and turns its pushed device events into delegate calls.
 * parseEvent() reports a disconnect at once; the two other event types it handles lead to a
 * follow-up command, whose answer reaches detailsArrived() on a callback worker. There each device
 * listed with a readable id fires the settings or the device-info delegate. The `settings` flag
 * travels with the command to tell the two cases apart when the answer comes.
 */
#include "avoverip/DeviceManager.h"

#include "runtime/JsonFieldGetter.h"
#include "runtime/JsonToString.h"

#include <utility>

namespace bxr {
namespace blueriver {

namespace {
constexpr const char* kSettingsChanged = "SETTINGS_CHANGED";
constexpr const char* kDeviceInfoAvailable = "DEVICE_INFO_AVAILABLE";
constexpr const char* kDeviceDisconnected = "DEVICE_DISCONNECTED";

// False, and logged, when the event's member could not be read.
template <typename T>
bool readable(const bxr::Log::Logger& logger, const bxr::old::Result<T>& member, const char* name)
{
    if (!member.hasError()) {
        return true;
    }
    logger.error("ParseEvent can not parse %s. Json parse error: %s", name,
                 member.error().message());
    return false;
}
}  // namespace

DeviceManager::DeviceManager(Client* client) : logger_("BlueriverDeviceManager"), client_(client)
{
    client_->eventDelegate.addDelegate<DeviceManager, &DeviceManager::parseEvent>(this);
}

DeviceManager::~DeviceManager()
{
    // Closed first: answers run on the callback pool, which removing the event delegate does not
    // wait for.
    guard_.close();
    // Waits for an event that is being handled.
    client_->eventDelegate.removeDelegate<DeviceManager, &DeviceManager::parseEvent>(this);
}

void DeviceManager::setProperty(const DeviceId& id, const std::string& name,
                                const std::string& value, Callback onSuccess, Callback onFailure)
{
    client_->sendCommand("set " + id.toString() + " property " + name + " " + value,
                         std::move(onSuccess), std::move(onFailure));
}

void DeviceManager::getProperty(const DeviceId& id, const std::string& name, Callback onSuccess,
                                Callback onFailure)
{
    client_->sendCommand("get " + id.toString() + " " + name, std::move(onSuccess),
                         std::move(onFailure));
}

void DeviceManager::sendCustomCommand(const DeviceId& id, const std::string& command,
                                      Callback onSuccess, Callback onFailure)
{
    // Substituted as text: the template is never a format.
    std::string text = command;
    // Only the first placeholder is looked for: "a %s b %s" keeps its second "%s", and a text
    // without one is sent as it stands.
    const std::string::size_type placeholder = text.find("%s");
    if (placeholder != std::string::npos) {
        text.replace(placeholder, 2, id.toString());
    }
    client_->sendCommand(text, std::move(onSuccess), std::move(onFailure));
}

void DeviceManager::parseEvent(rapidjson::Value& event)
{
    const bxr::old::Result<std::string> device =
        bxr::jsonutils::JsonFieldGetter(event).getString("device_id");
    if (!readable(logger_, device, "deviceId")) {
        return;
    }
    const DeviceId id(device.value());
    const bxr::old::Result<std::string> type =
        bxr::jsonutils::JsonFieldGetter(event).getString("event_type");
    if (!readable(logger_, type, "event_type")) {
        return;
    }
    // Tested before request_id is read: a disconnect has no details to fetch, so an event without
    // that member is still reported.
    if (type.value() == kDeviceDisconnected) {
        connectionDelegate(id, false);
        return;
    }
    const bool settings = type.value() == kSettingsChanged;
    // Event types other than the three named above end here without a log entry.
    if (!settings && type.value() != kDeviceInfoAvailable) {
        return;
    }
    const bxr::old::Result<int> requestId =
        bxr::jsonutils::JsonFieldGetter(event).getInt("request_id");
    if (!readable(logger_, requestId, "request_id")) {
        return;
    }
    // Reported before the command goes out, so listeners hear of the device ahead of the details
    // asked for here. A settings change does not touch the reported presence.
    if (!settings) {
        connectionDelegate(id, true);
    }
    requestDetails(requestId.value(), settings);
}

void DeviceManager::requestDetails(int requestId, bool settings)
{
    // For id 17 the text is "request 17". The id and the flag are captured by value, as the answer
    // may run on another thread after this call has returned.
    client_->sendCommand(
        "request " + std::to_string(requestId),
        guard_.guard([this, requestId, settings](rapidjson::Value& result) {
            detailsArrived(requestId, settings, result);
        }),
        guard_.guard([this](rapidjson::Value& failure) {
            logger_.error("Error getting details of DEVICE_INFO_AVAILABLE/SETTINGS_CHANGED: %s",
                          bxr::jsonutils::jsonToString(failure, false));
        }));
}

void DeviceManager::detailsArrived(int requestId, bool settings, rapidjson::Value& result)
{
    // Member look-ups need an object.
    if (!result.IsObject() || !result.HasMember("devices")) {
        logger_.error(
            "Error parsing details of DEVICE_INFO_AVAILABLE/SETTINGS_CHANGED: no "
            "'devices' key");
        return;
    }
    rapidjson::Value& devices = result["devices"];
    if (!devices.IsArray()) {
        logger_.error(
            "Error parsing details of DEVICE_INFO_AVAILABLE/SETTINGS_CHANGED: "
            "'devices' is not an array");
        return;
    }
    for (rapidjson::Value& element : devices.GetArray()) {
        const bxr::old::Result<std::string> device =
            bxr::jsonutils::JsonFieldGetter(element).getString("device_id");
        // One unreadable element costs only itself: with three devices listed and the second
        // lacking its id, the first and third still reach the delegate.
        if (device.hasError()) {
            logger_.error(" Response for request %d has Json device_id parse error: %s", requestId,
                          device.error().message());
            continue;
        }
        if (settings) {
            // The element is a reference into the answer, so a listener must copy whatever it
            // keeps past the call.
            settingsDelegate(DeviceId(device.value()), element);
        } else {
            deviceInfoDelegate(DeviceId(device.value()), element);
        }
    }
}

}  // namespace blueriver
}  // namespace bxr
