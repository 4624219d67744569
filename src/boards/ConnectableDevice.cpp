#include "boards/ConnectableDevice.h"

#include "runtime/TcpStream.h"

#include <atomic>

ConnectableDevice::ConnectableDevice(ConnectionState state) : state_(state) {}

ConnectableDevice::~ConnectableDevice() = default;

bool ConnectableDevice::areAllOpenCloseCommandsAllowed()
{
    return state_ == ConnectionStateAllOpenCloseAllowed;
}

std::shared_ptr<TcpStream> ConnectableDevice::getTcpStream() const
{
    // Senders on several threads read it while the owner may set it.
    return std::atomic_load(&stream_);
}

void ConnectableDevice::setTcpStream(const std::shared_ptr<TcpStream>& stream)
{
    std::atomic_store(&stream_, stream);
}
