/*
 * Hands commands for one chip, or for its peer, to three delegates given at construction, once the
 * last reported connection state allows it. Commands for the own chip test one flag and go out
 * under the port's own id; remote ones pass through checkRemote, which also supplies the id to
 * send to. The returned code tells only whether the command was handed over, and its outcome is
 * left to the two callbacks.
 */
#include "avoverip/AvxPort.h"

#include "avoverip/AvxPortError.h"

#include <mutex>
#include <utility>

namespace bxr {
namespace blueriver {

// A new port counts as disconnected and without a peer, so its commands are refused with
// NotConnected until connected is set from outside.
AvxPort::AvxPort(const DeviceId& id, const SetPropertyDelegate& setProperty,
                 const GetPropertyDelegate& getProperty, const CustomCommandDelegate& customCommand)
    : deviceId_(id),
      remoteDeviceId(DeviceId::createNotPresentId()),
      connected(false),
      remoteConnected(false),
      active(false),
      audioPresent(false),
      setProperty_(setProperty),
      getProperty_(getProperty),
      customCommand_(customCommand)
{}

DeviceId AvxPort::getRemoteDeviceId()
{
    // The observable is its own mutex. Being recursive, it can be taken again by a handler of this
    // value, which already runs with it held.
    std::lock_guard<RecursiveMutex> guard(remoteDeviceId);
    return remoteDeviceId.get();
}

DeviceInfo AvxPort::getDeviceInfoCopy()
{
    std::lock_guard<RecursiveMutex> guard(deviceInfo);
    return deviceInfo.get();
}

// Copies the peer id once, so the id tested here is the one the caller sends to, even if
// remoteDeviceId changes meanwhile. *peer stays untouched on NotConnected but is filled on the two
// later errors, so only Ok makes it fit for use.
std::error_code AvxPort::checkRemote(DeviceId* peer)
{
    if (!connected.get()) {
        return AvxPortError::NotConnected;
    }
    *peer = getRemoteDeviceId();
    if (!peer->isValid()) {
        return AvxPortError::RemoteIdNotValid;
    }
    if (!remoteConnected.get()) {
        return AvxPortError::RemoteNotConnected;
    }
    return AvxPortError::Ok;
}

std::error_code AvxPort::setProperty(const std::string& name, const std::string& value,
                                     Callback onSuccess, Callback onFailure)
{
    // The flag is read once and not locked during the call below, so Ok does not promise that the
    // chip is still connected when the command goes out.
    if (!connected.get()) {
        return AvxPortError::NotConnected;
    }
    setProperty_(deviceId_, name, value, std::move(onSuccess), std::move(onFailure));
    return AvxPortError::Ok;
}

std::error_code AvxPort::getProperty(const std::string& name, Callback onSuccess,
                                     Callback onFailure)
{
    if (!connected.get()) {
        return AvxPortError::NotConnected;
    }
    getProperty_(deviceId_, name, std::move(onSuccess), std::move(onFailure));
    return AvxPortError::Ok;
}

std::error_code AvxPort::sendCustomCommand(const std::string& command, Callback onSuccess,
                                           Callback onFailure)
{
    if (!connected.get()) {
        return AvxPortError::NotConnected;
    }
    customCommand_(deviceId_, command, std::move(onSuccess), std::move(onFailure));
    return AvxPortError::Ok;
}

std::error_code AvxPort::setRemoteProperty(const std::string& name, const std::string& value,
                                           Callback onSuccess, Callback onFailure)
{
    DeviceId peer;
    const std::error_code refused = checkRemote(&peer);
    // An error_code tests true for a nonzero value, so Ok (0) falls through to the send.
    if (refused) {
        return refused;
    }
    setProperty_(peer, name, value, std::move(onSuccess), std::move(onFailure));
    return AvxPortError::Ok;
}

std::error_code AvxPort::getRemoteProperty(const std::string& name, Callback onSuccess,
                                           Callback onFailure)
{
    DeviceId peer;
    const std::error_code refused = checkRemote(&peer);
    if (refused) {
        return refused;
    }
    getProperty_(peer, name, std::move(onSuccess), std::move(onFailure));
    return AvxPortError::Ok;
}

std::error_code AvxPort::sendCustomRemoteCommand(const std::string& command, Callback onSuccess,
                                                 Callback onFailure)
{
    DeviceId peer;
    const std::error_code refused = checkRemote(&peer);
    if (refused) {
        return refused;
    }
    customCommand_(peer, command, std::move(onSuccess), std::move(onFailure));
    return AvxPortError::Ok;
}

}  // namespace blueriver
}  // namespace bxr
