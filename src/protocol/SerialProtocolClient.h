#pragma once

#include "protocol/FdProtocolClient.h"
#include "runtime/hw/SerialPortSettings.h"

class FdProtocolClientServerThread;
class SerialPort;

// The protocol on a serial port, with the port's line settings. While
// disabled the client is off the server thread and not an active client of
// the coordinator, so nothing is read from or written to the port.
//
// Settings always describe the port: a change the port refuses is not kept.
class SerialProtocolClient : public FdProtocolClient
{
public:
    static constexpr unsigned int kInterfaceType = 1;
    // 115200 baud, 8 data bits, no parity, one stop bit.
    static const SerialPortSettings defaultSettings;

    // Tells the owner of the settings about changes; none is registered by
    // the daemon.
    class ChangeCallback
    {
    public:
        virtual ~ChangeCallback() = default;
        // result: the port's result of applying the value (0).
        virtual void baudRateChanged(int value, int result) = 0;
        virtual void dataBitsChanged(int value, int result) = 0;
        virtual void stopBitsChanged(int value, int result) = 0;
        virtual void parityChanged(int value, int result) = 0;
    };

    // deviceFileName is a system path ("/dev/ttymxc0"), kept by pointer and
    // used as the client's name; thread is not owned.
    SerialProtocolClient(FdProtocolClientServerThread* thread, const char* deviceFileName,
                         ProtocolType type = ProtocolType::BX3);
    ~SerialProtocolClient() override;

    // Opens the port with the current settings; 0 or -1.
    [[nodiscard]] int open();
    // Drops what is queued on the port and starts serving it; the flush
    // result. An enabled client stays as it is (0).
    [[nodiscard]] int enable();
    // Stops serving the port and drops the client's subscriptions; 0.
    int disable();
    bool isEnabled() const { return enabled_; }

    // Back to defaultSettings; the port's result (0 or -1).
    [[nodiscard]] int factoryDefault();
    // Applies all four settings at once. Returns true when the port refused
    // them (the settings stay as they were), false on success.
    [[nodiscard]] bool configureSerialPort(SerialPortSettings settings);
    // One value each; the port's result (0 or -1).
    [[nodiscard]] int setBaudRate(SerialPortBaudrate baudrate);
    [[nodiscard]] int setDataBits(SerialPortDataBits dataBits);
    [[nodiscard]] int setStopBits(SerialPortStopBits stopBits);
    [[nodiscard]] int setParity(SerialPortParity parity);

    SerialPortBaudrate getBaudRate() const { return settings_.baudrate; }
    SerialPortDataBits getDataBits() const { return settings_.dataBits; }
    SerialPortStopBits getStopBits() const { return settings_.stopBits; }
    SerialPortParity getParity() const { return settings_.parity; }
    const char* getDeviceFileName() const { return deviceFileName_; }

    // The serial client keeps the personality it was made with.
    void setProtocolType(ProtocolType type);
    void clearSubscriptions();
    void setCallback(ChangeCallback* callback) { changeCallback_ = callback; }

private:
    SerialPort* port() const;
    // Applies candidate; on success it becomes the settings. The port's result.
    [[nodiscard]] int apply(const SerialPortSettings& candidate);
    // apply, then tells the callback each value that changed, in the
    // order baud rate, data bits, stop bits, parity.
    [[nodiscard]] int change(const SerialPortSettings& candidate);

    const char* deviceFileName_;
    SerialPortSettings settings_;
    FdProtocolClientServerThread* thread_;
    ChangeCallback* changeCallback_ = nullptr;
    bool enabled_ = false;
};
