/*
 * Builds one handler that owns a serial client and a USB HID client, both attached to the same
 * server thread. The application registers its node factory first, then calls init(), which opens
 * the ports and enables their clients; start() runs the thread separately. Each port that fails to
 * open is logged and left without a client, while the other is still set up. The instance and the
 * factory pointer are static, and getInstance() stops on a missing instance.
 */
#include "protocol/SerialControlPortHandler.h"

#include "objecttree/Bx3Node.h"
#include "protocol/ControllerIdentityInterface.h"
#include "protocol/SerialProtocolClient.h"
#include "protocol/UsbHidProtocolClient.h"
#include "protocol/ZarnUsbHidSetupInterface.h"
#include "runtime/KernelCommandLine.h"
#include "runtime/Log.h"
#include "runtime/LogPool.h"
#include "runtime/OsSystem.h"

namespace {

constexpr unsigned int kLogFacility = 128;
constexpr const char* kConsoleParameter = "console";

Log* serialLog()
{
    return LogPool::getInstance()->getLog("SerialControlPortHandler", kLogFacility);
}

Log* usbLog()
{
    return LogPool::getInstance()->getLog("UsbControlPortHandler", kLogFacility);
}

}  // namespace

SerialControlPortHandler* SerialControlPortHandler::instance = nullptr;
SerialControlPortHandler::NodeFactory* SerialControlPortHandler::nodeFactory = nullptr;

SerialControlPortHandler::SerialControlPortHandler()
    : thread_("FdClientHandler", 0, kSelectTimeoutMs)
{}

SerialControlPortHandler::~SerialControlPortHandler()
{
    // The thread is stopped before the members go, so it no longer runs while the clients it
    // serves are being destroyed.
    thread_.stop();
}

bool SerialControlPortHandler::init(const std::weak_ptr<Bx3Node>& parent)
{
    Os::System::verify(instance == nullptr,
                       "instance == nullptr && \"Double initialized SerialControlPortHandler!\"");
    instance = new SerialControlPortHandler();
    // Both results are taken before they are combined; calling initUsb() inside the && would skip
    // the USB port whenever the serial port failed. The instance stays in place even when the
    // result is false.
    const bool serial = instance->initSerial(parent);
    const bool usb = instance->initUsb();
    return serial && usb;
}

SerialControlPortHandler* SerialControlPortHandler::getInstance()
{
    Os::System::verify(
        instance != nullptr,
        "instance != nullptr && \"SerialControlPortHandler must be initialized first!\"");
    return instance;
}

void SerialControlPortHandler::destroy()
{
    delete instance;
    // The check in init() insists on null, so this reset is what allows another init(). The
    // registered node factory is kept.
    instance = nullptr;
}

void SerialControlPortHandler::setNodeFactory(NodeFactory* factory)
{
    nodeFactory = factory;
}

int SerialControlPortHandler::start()
{
    return thread_.start();
}

int SerialControlPortHandler::stop()
{
    return thread_.stop();
}

bool SerialControlPortHandler::initSerial(const std::weak_ptr<Bx3Node>& parent)
{
    // The first item containing "console" says who owns the port.
    const auto console = getKernelCommandLineParameter(kConsoleParameter);
    if (console.first.empty()) {
        serialLog()->log(Log::Error, "Bx3Serial", 0, "Failed to get console boot arg.");
        return false;
    }
    // A non-empty second part means the console holds the port. No client is made, yet the result
    // is true, so this does not make init() fail.
    if (!console.second.empty()) {
        serialLog()->log(Log::Warning, "Bx3Serial", 0,
                         "The %s serial port is in use by Linux console. Bx3 support on the "
                         "given serial port cannot be initialized.",
                         kSerialDevice);
        return true;
    }

    auto client = std::make_unique<SerialProtocolClient>(&thread_, kSerialDevice);
    if (client->open() != 0) {
        serialLog()->log(Log::Warning, "Bx3Serial", 0, "Failed to open serial device %s",
                         kSerialDevice);
        return false;
    }
    bool serve = true;
    if (nodeFactory != nullptr) {
        // The node gets a raw pointer to the client. Moving the unique_ptr into serialClient_
        // later does not move the client itself, so that pointer stays good.
        std::shared_ptr<Bx3Node> node = nodeFactory->createNode(kSerialNodeName, client.get());
        std::shared_ptr<Bx3Node> owner = parent.lock();
        // If the factory gave no node or the parent is already gone, initNode() is not asked and
        // serve stays true, so the port runs with its default settings.
        if (node != nullptr && owner != nullptr) {
            owner->addChildNode(node);
            serve = nodeFactory->initNode(node);
        }
    }
    // A port switched off in the settings stays off after a restart.
    // A failed flush only leaves stale bytes to be read: the port is served.
    if (serve && client->enable() != 0) {
        serialLog()->log(Log::Warning, "Bx3Serial", 0, "Cannot flush serial device %s",
                         kSerialDevice);
    }
    // The client is kept, with its port open, even when serve is false. It is then merely not
    // enabled, and can be enabled later through getSerialClient() or the node's pointer.
    serialClient_ = std::move(client);
    return true;
}

bool SerialControlPortHandler::initUsb()
{
    // The gadget introduces itself with the identity; without it the set-up
    // program is not run and the gadget is not served.
    if (ControllerIdentityInterface::instance == nullptr) {
        usbLog()->log(Log::Error, "Bx3Usb", 0, "No controller identity for the HID gadget.");
    }
    // The client below holds a raw pointer to this object, so it must outlive the client; the
    // order of the members in the class sees to that.
    usbSetup_ = std::make_unique<ZarnUsbHidSetupInterface>(ControllerIdentityInterface::instance);
    auto client = std::make_unique<UsbHidProtocolClient>(&thread_, kUsbDevice, usbSetup_.get());
    if (client->open() != 0) {
        usbLog()->log(Log::Warning, "Bx3Usb", 0, "Failed to open HID device %s", kUsbDevice);
        return false;
    }
    // Registering with the thread cannot fail: always 0.
    (void)client->enable();
    // Only a client whose device opened gets here; after a failed open usbClient_ stays null while
    // usbSetup_ remains set.
    usbClient_ = std::move(client);
    return true;
}
