/*
 * Runs the protocol over a serial device and keeps the line settings that were last accepted by
 * it. open() must come before enable(), which flushes the port and registers the client with the
 * server thread and the coordinator; disable() takes those registrations back. The setters each
 * build a full candidate and pass it through change() to apply(), the only place that talks to the
 * port about settings after opening. Thread, coordinator and notification generator are each
 * optional and checked for null.
 */
#include "protocol/SerialProtocolClient.h"

#include "protocol/FdProtocolClientServerThread.h"
#include "protocol/MessageCoordinatorInterface.h"
#include "protocol/NotificationGenerator.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/SerialPort.h"

#include <string>

const SerialPortSettings SerialProtocolClient::defaultSettings = {
    SerialPortBaudrate::Baud115200, SerialPortDataBits::Eight, SerialPortParity::None,
    SerialPortStopBits::One};

SerialProtocolClient::SerialProtocolClient(FdProtocolClientServerThread* serverThread,
                                           const char* fileName, ProtocolType type)
    : FdProtocolClient(type, fileName),
      deviceFileName_(fileName),
      settings_(defaultSettings),
      thread_(serverThread)
{
    setInterfaceType(kInterfaceType);
    // port() relies on device_ holding a SerialPort, since its static_cast checks nothing.
    device_ = std::make_unique<SerialPort>();
}

SerialProtocolClient::~SerialProtocolClient()
{
    if (thread_ != nullptr) {
        // The thread holds a raw pointer to this client, so it has to let go before the object
        // disappears.
        thread_->removeProtocolClient(this);
    }
    leaveCoordinator();
}

SerialPort* SerialProtocolClient::port() const
{
    return static_cast<SerialPort*>(device_.get());
}

int SerialProtocolClient::open()
{
    const std::string path = bxr::SystemRoot::resolve(deviceFileName_);
    return port()->open(path.c_str(), &settings_);
}

int SerialProtocolClient::enable()
{
    // Registering again would drop what is queued for the client.
    if (enabled_) {
        return 0;
    }
    // A failed flush does not stop the registration: the client still becomes enabled, and the
    // error is only handed back. A second call then returns 0.
    const int result = port()->flush();
    if (thread_ != nullptr) {
        thread_->addProtocolClient(this);
    }
    if (messageCoordinatorInstance != nullptr) {
        messageCoordinatorInstance->addActiveClient(this);
    }
    enabled_ = true;
    return result;
}

int SerialProtocolClient::disable()
{
    // There is no check of enabled_, so a disabled client goes through the same removals again.
    // The port is not closed here, so enable() can follow without another open().
    if (thread_ != nullptr) {
        thread_->removeProtocolClient(this);
    }
    if (messageCoordinatorInstance != nullptr) {
        messageCoordinatorInstance->removeActiveClient(this);
    }
    clearSubscriptions();
    enabled_ = false;
    return 0;
}

int SerialProtocolClient::apply(const SerialPortSettings& candidate)
{
    // The port takes a non-const pointer, so it gets a copy; settings_ then records exactly what
    // was asked for, and only after success.
    SerialPortSettings applied = candidate;
    const int result = port()->configureSerialPort(&applied);
    if (result == 0) {
        settings_ = candidate;
    }
    return result;
}

int SerialProtocolClient::factoryDefault()
{
    // Goes to apply() directly rather than change(), so the callback hears nothing of a reset to
    // the defaults.
    return apply(defaultSettings);
}

int SerialProtocolClient::change(const SerialPortSettings& candidate)
{
    // apply() overwrites settings_ on success, so the old values must be copied first to find out
    // what changed.
    const SerialPortSettings before = settings_;
    const int result = apply(candidate);
    if (result != 0 || changeCallback_ == nullptr) {
        return result;
    }
    // The callback runs after settings_ is updated, so the getters already give the new values.
    // Going from the defaults to a candidate with another parity and other stop bits reports the
    // stop bits, then the parity, and nothing else. Setting a value again to what it was reports
    // nothing.
    if (candidate.baudrate != before.baudrate) {
        changeCallback_->baudRateChanged(static_cast<int>(candidate.baudrate), result);
    }
    if (candidate.dataBits != before.dataBits) {
        changeCallback_->dataBitsChanged(static_cast<int>(candidate.dataBits), result);
    }
    if (candidate.stopBits != before.stopBits) {
        changeCallback_->stopBitsChanged(static_cast<int>(candidate.stopBits), result);
    }
    if (candidate.parity != before.parity) {
        changeCallback_->parityChanged(static_cast<int>(candidate.parity), result);
    }
    return result;
}

bool SerialProtocolClient::configureSerialPort(SerialPortSettings candidate)
{
    // The port's 0 for success turns into false here, the reverse of what a bool result usually
    // suggests.
    return change(candidate) != 0;
}

int SerialProtocolClient::setBaudRate(SerialPortBaudrate baudrate)
{
    // Starting from the current settings keeps the other three values as they are, because the
    // port is always given a complete set.
    SerialPortSettings candidate = settings_;
    candidate.baudrate = baudrate;
    return change(candidate);
}

int SerialProtocolClient::setDataBits(SerialPortDataBits dataBits)
{
    SerialPortSettings candidate = settings_;
    candidate.dataBits = dataBits;
    return change(candidate);
}

int SerialProtocolClient::setStopBits(SerialPortStopBits stopBits)
{
    SerialPortSettings candidate = settings_;
    candidate.stopBits = stopBits;
    return change(candidate);
}

int SerialProtocolClient::setParity(SerialPortParity parity)
{
    SerialPortSettings candidate = settings_;
    candidate.parity = parity;
    return change(candidate);
}

void SerialProtocolClient::setProtocolType(ProtocolType type)
{
    (void)type;  // a serial line speaks BX3 only
}

void SerialProtocolClient::clearSubscriptions()
{
    if (notificationGenerator != nullptr) {
        notificationGenerator->removeClient(this);
    }
}
