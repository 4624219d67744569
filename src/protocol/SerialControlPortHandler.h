#pragma once

#include "protocol/FdProtocolClientServerThread.h"

#include <memory>

class Bx3Node;
class SerialProtocolClient;
class UsbHidProtocolClient;
class ZarnUsbHidSetupInterface;

// Serves the protocol on the controller's serial port (unless the kernel
// console uses it) and on its USB HID gadget, both on one "FdClientHandler"
// thread. Set up once by the application; start and stop go with it.
class SerialControlPortHandler
{
public:
    static constexpr const char* kSerialDevice = "/dev/ttymxc0";
    static constexpr const char* kUsbDevice = "/dev/hidg0";
    static constexpr const char* kSerialNodeName = "SERIAL";
    static constexpr unsigned int kSelectTimeoutMs = 500;

    // The settings node of the serial port belongs to the application: it
    // makes the node, the handler places it under its parent and then lets
    // it apply its persisted settings (its path is known only from then on).
    class NodeFactory
    {
    public:
        virtual ~NodeFactory() = default;
        virtual std::shared_ptr<Bx3Node> createNode(const char* name,
                                                    SerialProtocolClient* client) = 0;
        // Whether the port is to be served: its stored switch may say no.
        [[nodiscard]] virtual bool initNode(const std::shared_ptr<Bx3Node>& node) = 0;
    };

    // Sets up both ports; a second call stops the process. The serial port
    // and the USB gadget do not depend on each other: each is tried, and
    // the result is true only when neither failed. A serial port left to
    // the kernel console is no failure.
    [[nodiscard]] static bool init(const std::weak_ptr<Bx3Node>& parent);
    static SerialControlPortHandler* getInstance();
    // Stops the thread and removes the instance, so a test starts clean.
    static void destroy();

    // Registered by the application before init; without one the serial
    // port is served at its default settings and gets no node.
    static void setNodeFactory(NodeFactory* factory);

    [[nodiscard]] int start();
    int stop();

    // Null when that port is not served.
    SerialProtocolClient* getSerialClient() const { return serialClient_.get(); }
    UsbHidProtocolClient* getUsbClient() const { return usbClient_.get(); }

    ~SerialControlPortHandler();

private:
    SerialControlPortHandler();

    [[nodiscard]] bool initSerial(const std::weak_ptr<Bx3Node>& parent);
    [[nodiscard]] bool initUsb();

    static SerialControlPortHandler* instance;
    static NodeFactory* nodeFactory;

    // Destroyed in reverse: the clients leave the thread before it goes.
    FdProtocolClientServerThread thread_;
    std::unique_ptr<SerialProtocolClient> serialClient_;
    std::unique_ptr<ZarnUsbHidSetupInterface> usbSetup_;
    std::unique_ptr<UsbHidProtocolClient> usbClient_;
};
