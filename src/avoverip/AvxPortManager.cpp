/*
 * Keeps a list of weakly held ports and writes into them what the control server reports. Events
 * come in through four delegates; device events and the answers to settings pulls both end in
 * parseSettings, which first updates presence through followConnection and then takes over the
 * fields it can read. Handlers work on strong pointers that livePorts() collects under the mutex,
 * and write the observables after its release. A port leaves the list through the deleter of its
 * shared pointer, which calls release().
 */
#include "avoverip/AvxPortManager.h"

#include "runtime/JsonFieldGetter.h"
#include "runtime/JsonToString.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace bxr {
namespace blueriver {

namespace {

using bxr::jsonutils::JsonFieldGetter;

// The object test has to come first: rapidjson allows a member lookup only on an object.
bool hasArray(rapidjson::Value& value, const char* name)
{
    return value.IsObject() && value.HasMember(name) && value[name].IsArray();
}

}  // namespace

constexpr std::size_t AvxPortManager::kReservedPorts;
constexpr const char* AvxPortManager::kSettings;

AvxPortManager::AvxPortManager(Client* client, DeviceManager* deviceManager)
    : client_(client), deviceManager_(deviceManager), logger_("AvxPortManager")
{
    // Room for 24 ports from the start; a 25th still fits, at the cost of a reallocation.
    ports_.reserve(kReservedPorts);
    client_->connectionDelegate
        .addDelegate<AvxPortManager, &AvxPortManager::blueriverConnectionChanged>(this);
    deviceManager_->connectionDelegate
        .addDelegate<AvxPortManager, &AvxPortManager::onConnectionChanged>(this);
    deviceManager_->deviceInfoDelegate
        .addDelegate<AvxPortManager, &AvxPortManager::onDeviceInfoChanged>(this);
    deviceManager_->settingsDelegate
        .addDelegate<AvxPortManager, &AvxPortManager::onSettingsChanged>(this);
}

AvxPortManager::~AvxPortManager()
{
    // The callbacks of pending pulls capture this, so their guard is closed before anything else
    // is taken down.
    guard_.close();
    // Each removal waits for a handler that is running.
    client_->connectionDelegate
        .removeDelegate<AvxPortManager, &AvxPortManager::blueriverConnectionChanged>(this);
    deviceManager_->connectionDelegate
        .removeDelegate<AvxPortManager, &AvxPortManager::onConnectionChanged>(this);
    deviceManager_->deviceInfoDelegate
        .removeDelegate<AvxPortManager, &AvxPortManager::onDeviceInfoChanged>(this);
    deviceManager_->settingsDelegate
        .removeDelegate<AvxPortManager, &AvxPortManager::onSettingsChanged>(this);
}

std::shared_ptr<AvxPort> AvxPortManager::watchAvxPort(const DeviceId& id)
{
    if (!id.isValid()) {
        return nullptr;
    }
    // Held from the lookup to the insertion, so two threads that watch the same new id cannot both
    // make a port. The lookup locks the mutex again, which works because it is recursive.
    std::lock_guard<RecursiveMutex> guard(mutex_);
    std::shared_ptr<AvxPort> port = getAvxPort(id);
    if (port) {
        logger_.debug("Watch already existing AvxPort: %s", id.toString());
        return port;
    }
    logger_.notice("Creating AvxPort: %s", id.toString());
    AvxPort* made = new AvxPort(
        id,
        AvxPort::SetPropertyDelegate::create<DeviceManager, &DeviceManager::setProperty>(
            deviceManager_),
        AvxPort::GetPropertyDelegate::create<DeviceManager, &DeviceManager::getProperty>(
            deviceManager_),
        AvxPort::CustomCommandDelegate::create<DeviceManager, &DeviceManager::sendCustomCommand>(
            deviceManager_));
    // The one owner group of the port: the list only refers to it.
    port = std::shared_ptr<AvxPort>(made, [this](AvxPort* released) { release(released); });
    // The plain pointer is kept beside the weak one because the weak one has already expired when
    // release() looks for its entry.
    ports_.push_back(Entry{made, port});
    // Comes after the registration, because the answer finds its port by id in the list. The port
    // shows as connected only once that answer, or an event, arrives.
    pullAvxPortSettings(id);
    return port;
}

std::shared_ptr<AvxPort> AvxPortManager::getAvxPort(const DeviceId& id)
{
    if (!id.isValid()) {
        return nullptr;
    }
    // Searched in a copy: dropping a holder may release its port, which
    // changes the list.
    for (std::shared_ptr<AvxPort>& port : livePorts()) {
        if (port->getDeviceId() == id) {
            return std::move(port);
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<AvxPort>> AvxPortManager::livePorts()
{
    std::vector<std::shared_ptr<AvxPort>> live;
    std::lock_guard<RecursiveMutex> guard(mutex_);
    for (const Entry& entry : ports_) {
        // Empty for a port whose last holder is gone but whose entry release() has not erased yet,
        // so such a port is passed over.
        std::shared_ptr<AvxPort> port = entry.weak.lock();
        if (port) {
            live.push_back(std::move(port));
        }
    }
    return live;
}

void AvxPortManager::release(AvxPort* port)
{
    // The manager may be gone once its entry is: the closing line goes
    // through a logger of our own.
    const bxr::Log::Logger logger = logger_;
    // Copied now because the last log line comes after the port is deleted.
    const std::string id = port->getDeviceId().toString();
    {
        std::lock_guard<RecursiveMutex> guard(mutex_);
        // Matched by address, not by id: while this port is on its way out, watchAvxPort may
        // already have registered a new one with the same id.
        const auto entry = std::find_if(ports_.begin(), ports_.end(),
                                        [port](const Entry& each) { return each.port == port; });
        if (entry == ports_.end()) {
            logger_.error("Can not remove avxPort from AvxPortManager");
            return;
        }
        logger_.debug("Destroying AvxPort: %s", id);
        // The last use of the manager: once the entry is gone, it may go.
        ports_.erase(entry);
    }
    // Outside the mutex: the port's values take their own mutexes as they go.
    delete port;
    logger.debug("Destroying AvxPort end: %s", id);
}

std::size_t AvxPortManager::getPortCount()
{
    std::lock_guard<RecursiveMutex> guard(mutex_);
    return ports_.size();
}

void AvxPortManager::pullAvxPortSettings(const DeviceId& id)
{
    // The callbacks capture the id by value, since the answer may come long after the caller's
    // reference has ended.
    deviceManager_->getProperty(
        id, kSettings,
        guard_.guard([this, id](rapidjson::Value& result) { settingsArrived(id, result); }),
        guard_.guard([this, id](rapidjson::Value& failure) {
            logger_.error("Failed to get settings for %s, with: %s", id.toString(),
                          bxr::jsonutils::jsonToString(failure, false));
        }));
}

// Handles an answer that carries devices, an error or both: the devices are applied first, then
// the error is logged. Each element is filed under its own device_id, and one without a readable
// id is skipped; the id that was asked for serves only the log.
void AvxPortManager::settingsArrived(const DeviceId& id, rapidjson::Value& result)
{
    if (hasArray(result, "devices")) {
        for (rapidjson::Value& element : result["devices"].GetArray()) {
            const bxr::old::Result<std::string> device =
                JsonFieldGetter(element).getString("device_id");
            if (!device.hasError()) {
                onSettingsChanged(DeviceId(device.value()), element);
            }
        }
    }
    if (!result.IsObject() || !result.HasMember("error")) {
        return;
    }
    const rapidjson::Value& error = result["error"];
    // An error member that is null or an empty array counts as no error.
    if (error.IsNull() || (error.IsArray() && error.Empty())) {
        return;
    }
    logger_.error("PullAvxPortSettings failed for: %s with: %s", id.toString(),
                  bxr::jsonutils::jsonToString(error, false));
}

void AvxPortManager::blueriverConnectionChanged(bool connected)
{
    // Written outside the mutex, like every other change of a port: the
    // handlers reach the tree and the boards.
    for (const std::shared_ptr<AvxPort>& port : livePorts()) {
        // A restored server connection only triggers a pull; connected turns true when the data
        // arrive, since the chip itself may have gone meanwhile.
        if (connected) {
            pullAvxPortSettings(port->getDeviceId());
            continue;
        }
        // Lowered first, so that commands are refused before the peer's values change. Forgetting
        // the peer id also matters: after a reconnection the same peer then counts as new in
        // parseSettings and is pulled again.
        port->connected.set(false);
        port->remoteConnected.set(false);
        port->remoteDeviceId.set(DeviceId::createNotPresentId());
    }
}

void AvxPortManager::onConnectionChanged(const DeviceId& id, bool connected)
{
    followConnection(id, connected, true);
}

// One id can play two parts, as the peer of a watched port and as a watched port itself, so both
// are looked up and updated independently. The peer search stops at the first port that names the
// id.
void AvxPortManager::followConnection(const DeviceId& id, bool connected, bool pullWhenNew)
{
    std::shared_ptr<AvxPort> peerOf;
    // Ports without a peer hold the not-present id, so an invalid id must not be compared with
    // them.
    if (id.isValid()) {
        for (const std::shared_ptr<AvxPort>& port : livePorts()) {
            if (port->getRemoteDeviceId() == id) {
                peerOf = port;
                break;
            }
        }
    }
    if (peerOf) {
        peerOf->remoteConnected.set(connected);
    }
    const std::shared_ptr<AvxPort> own = getAvxPort(id);
    if (!own) {
        return;
    }
    // Reads the old state, so it must precede the write below. Going from false to true pulls
    // once; a repeated true pulls nothing.
    if (pullWhenNew && !own->connected.get() && connected) {
        pullAvxPortSettings(id);
    }
    own->connected.set(connected);
}

void AvxPortManager::onSettingsChanged(const DeviceId& id, rapidjson::Value& device)
{
    parseSettings(id, device);
}

void AvxPortManager::onDeviceInfoChanged(const DeviceId& id, rapidjson::Value& device)
{
    parseSettings(id, device);
}

void AvxPortManager::parseSettings(const DeviceId& id, rapidjson::Value& device)
{
    // A device whose data arrive is present; the data are these, so no
    // second pull follows.
    followConnection(id, true, false);
    const std::shared_ptr<AvxPort> port = getAvxPort(id);
    if (!port || !device.IsObject()) {
        return;
    }
    // Starts from the current values, so a field missing from this message keeps its last one. The
    // result is set in one go, and handlers see a complete record instead of one change per field.
    DeviceInfo info = port->getDeviceInfoCopy();
    const bxr::old::Result<int> vendor =
        JsonFieldGetter(device).fromObject("identity").getInt("vendor_id");
    if (!vendor.hasError()) {
        info.vendorId = static_cast<std::uint32_t>(vendor.value());
    }
    const bxr::old::Result<int> product =
        JsonFieldGetter(device).fromObject("identity").getInt("product_id");
    if (!product.hasError()) {
        info.productId = static_cast<std::uint32_t>(product.value());
    }
    // Unlike the two role flags below, claimed is read as an integer: 0 is false, any other number
    // true.
    const bxr::old::Result<int> claimed =
        JsonFieldGetter(device).fromObject("identity").getInt("claimed");
    if (!claimed.hasError()) {
        info.claimed = claimed.value() != 0;
    }
    const bxr::old::Result<bool> receiver =
        JsonFieldGetter(device).fromObject("identity").getBool("is_receiver");
    if (!receiver.hasError()) {
        info.isReceiver = receiver.value();
    }
    const bxr::old::Result<bool> transmitter =
        JsonFieldGetter(device).fromObject("identity").getBool("is_transmitter");
    if (!transmitter.hasError()) {
        info.isTransmitter = transmitter.value();
    }
    port->deviceInfo.set(info);

    const bxr::old::Result<bool> active =
        JsonFieldGetter(device).fromObject("status").getBool("active");
    if (!active.hasError()) {
        port->active.set(active.value());
    }
    const bxr::old::Result<std::string> peer =
        JsonFieldGetter(device).fromObject("status").getString("point_to_point_peer");
    if (!peer.hasError()) {
        const DeviceId peerId(peer.value());
        // The old peer's flag is cleared before the new id is stored. checkRemote reads the id
        // first and the flag second, so it cannot pair the new id with the old peer's presence.
        if (peerId != port->getRemoteDeviceId()) {
            port->remoteConnected.set(false);
            port->remoteDeviceId.set(peerId);
            if (peerId.isValid()) {
                // The new id must be stored by now: the answer reaches followConnection, which
                // finds this port by its peer id and sets remoteConnected.
                pullAvxPortSettings(peerId);
            }
        }
    }
    if (!hasArray(device, "nodes")) {
        return;
    }
    for (rapidjson::Value& node : device["nodes"].GetArray()) {
        const bxr::old::Result<std::string> type = JsonFieldGetter(node).getString("type");
        if (type.hasError() || type.value() != "HDMI_DECODER") {
            continue;
        }
        const bxr::old::Result<int> sampleSize = JsonFieldGetter(node)
                                                     .fromObject("status")
                                                     .fromObject("audio_details_extended")
                                                     .getInt("sample_size");
        // A sample size of 0 means no audio and 24 means audio; without the field the last state
        // stays. If several decoder nodes report a size, the last one decides.
        if (!sampleSize.hasError()) {
            port->audioPresent.set(sampleSize.value() != 0);
        }
    }
}

}  // namespace blueriver
}  // namespace bxr
