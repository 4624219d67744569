#pragma once

#include "avoverip/Client.h"
#include "avoverip/DeviceId.h"
#include "avoverip/DeviceInfo.h"
#include "runtime/Delegate.h"
#include "runtime/ObservableVariable.h"

#include <memory>
#include <string>
#include <system_error>

namespace bxr {
namespace blueriver {

// One AV-over-IP chip as the daemon sees it: its id, what the control server
// last reported of it and of its point-to-point peer, and commands to either
// chip. Only the AvxPortManager makes ports, always behind a shared pointer
// whose release unregisters the port.
//
// The observables are written by the manager on the client's threads; their
// handlers run there, under the observable's own mutex.
class AvxPort : public std::enable_shared_from_this<AvxPort>
{
public:
    using Callback = Client::Callback;
    using SetPropertyDelegate = bxr::Delegate<void(const DeviceId&, const std::string&,
                                                   const std::string&, Callback, Callback)>;
    using GetPropertyDelegate =
        bxr::Delegate<void(const DeviceId&, const std::string&, Callback, Callback)>;
    using CustomCommandDelegate = GetPropertyDelegate;

    AvxPort(const DeviceId& id, const SetPropertyDelegate& setProperty,
            const GetPropertyDelegate& getProperty, const CustomCommandDelegate& customCommand);
    AvxPort(const AvxPort&) = delete;
    AvxPort& operator=(const AvxPort&) = delete;

    const DeviceId& getDeviceId() const { return deviceId_; }

    // Each returns at once; on an error nothing is sent and neither
    // callback ever runs. The own chip's commands need it connected.
    std::error_code setProperty(const std::string& name, const std::string& value,
                                Callback onSuccess, Callback onFailure);
    std::error_code getProperty(const std::string& name, Callback onSuccess, Callback onFailure);
    std::error_code sendCustomCommand(const std::string& command, Callback onSuccess,
                                      Callback onFailure);
    // The peer's commands need this chip connected, a valid peer id and the
    // peer connected, tested in that order.
    std::error_code setRemoteProperty(const std::string& name, const std::string& value,
                                      Callback onSuccess, Callback onFailure);
    std::error_code getRemoteProperty(const std::string& name, Callback onSuccess,
                                      Callback onFailure);
    std::error_code sendCustomRemoteCommand(const std::string& command, Callback onSuccess,
                                            Callback onFailure);

    // A copy taken under the value's mutex (a text may change meanwhile).
    DeviceId getRemoteDeviceId();
    DeviceInfo getDeviceInfoCopy();

private:
    const DeviceId deviceId_;

public:
    bxr::ObservableVariable<DeviceId> remoteDeviceId;
    bxr::ObservableVariable<bool> connected;
    bxr::ObservableVariable<bool> remoteConnected;
    bxr::ObservableVariable<bool> active;
    bxr::ObservableVariable<DeviceInfo> deviceInfo;
    bxr::ObservableVariable<bool> audioPresent;

private:
    // The peer's id when every condition of a remote command holds.
    std::error_code checkRemote(DeviceId* peer);

    SetPropertyDelegate setProperty_;
    GetPropertyDelegate getProperty_;
    CustomCommandDelegate customCommand_;
};

}  // namespace blueriver
}  // namespace bxr
