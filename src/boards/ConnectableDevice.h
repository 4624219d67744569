#pragma once

#include <memory>

class TcpStream;

// Holds the TCP connection to a board's own server and says who the board
// is. The stream object lives as long as the device; it is opened and
// closed many times.
class ConnectableDevice
{
public:
    // How subscriptions reach the device.
    enum ConnectionState : unsigned int {
        // Every OPEN and CLOSE is sent.
        ConnectionStateAllOpenCloseAllowed = 1,
        // Repeated OPENs and CLOSEs are answered from the counts; the
        // device may allow them all for a while (a board initialising).
        ConnectionStateCounted = 2,
    };

    explicit ConnectableDevice(ConnectionState state);
    virtual ~ConnectableDevice();
    ConnectableDevice(const ConnectableDevice&) = delete;
    ConnectableDevice& operator=(const ConnectableDevice&) = delete;

    // The device's name ("IB1"): log tag and node name.
    virtual const char* getId() const = 0;
    virtual bool areAllOpenCloseCommandsAllowed();

    // Null while the device has none.
    std::shared_ptr<TcpStream> getTcpStream() const;

protected:
    void setTcpStream(const std::shared_ptr<TcpStream>& stream);

private:
    std::shared_ptr<TcpStream> stream_;
    const ConnectionState state_;
};
