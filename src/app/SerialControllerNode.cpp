#include "app/SerialControllerNode.h"

#include "protocol/SerialProtocolClient.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"

#include <iterator>

namespace {
constexpr unsigned int kDefaultBaudrate = 12;  // 115200
constexpr unsigned int kDefaultDataBits = 3;   // 8
constexpr unsigned int kDefaultStopBits = 0;   // 1
constexpr unsigned int kDefaultParity = 0;     // None
}  // namespace

const PropertyEnum::EnumItem SerialControllerNode::protocolNames[] = {
    {2, "BX2"}, {3, "BX3"}, {5, "P#2"}};
// No row for 0: hanging up the line is no baud rate to choose.
const PropertyEnum::EnumItem SerialControllerNode::baudrates[] = {
    {1, "200"},  {2, "300"},  {3, "600"},   {4, "1200"},   {5, "1800"},   {6, "2400"},
    {7, "4800"}, {8, "9600"}, {9, "19200"}, {10, "38400"}, {11, "57600"}, {12, "115200"}};
const PropertyEnum::EnumItem SerialControllerNode::dataBits[] = {{2, "7"}, {3, "8"}};
const PropertyEnum::EnumItem SerialControllerNode::stopBits[] = {{0, "1"}, {2, "2"}};
const PropertyEnum::EnumItem SerialControllerNode::parity[] = {
    {0, "None"}, {1, "Odd"}, {2, "Even"}, {3, "Mark"}, {4, "Space"}};

SerialControllerNode::PropertyPortSetting::PropertyPortSetting(const char* name,
                                                               const EnumItem* items,
                                                               unsigned int count,
                                                               SerialControllerNode* node,
                                                               Apply apply)
    : PropertyEnum(name, items, count), node_(node), apply_(apply)
{}

Bx3ErrorCodes_t SerialControllerNode::PropertyPortSetting::setValue(const char* text)
{
    const unsigned int none = ~0u;
    const unsigned int wanted = parseValue(text, none);
    if (wanted == none) {
        return BX3_INVALID_VALUE;
    }
    const unsigned int previous = getEnumValue();
    if (wanted == previous) {
        return PropertyEnum::setValue(text);
    }
    // The port goes first: a line setting the driver refuses is neither
    // stored nor announced, so the property always tells what the line runs.
    if ((node_->*apply_)(wanted) != 0) {
        return BX3_INTERNAL_ERROR;
    }
    // A value that could not be stored was taken back: so is the port.
    if (PropertyEnum::setValue(text) != BX3_OK || getEnumValue() != wanted) {
        (node_->*apply_)(previous);
        return BX3_INTERNAL_ERROR;
    }
    return BX3_OK;
}

std::shared_ptr<Bx3Node> SerialControllerNode::Factory::createNode(const char* name,
                                                                   SerialProtocolClient* client)
{
    return std::make_shared<SerialControllerNode>(name, client);
}

bool SerialControllerNode::Factory::initNode(const std::shared_ptr<Bx3Node>& node)
{
    auto* serial = dynamic_cast<SerialControllerNode*>(node.get());
    if (serial == nullptr) {
        return true;
    }
    serial->init();
    return serial->isEnabled();
}

SerialControllerNode::SerialControllerNode(const char* name, SerialProtocolClient* client)
    : ControllerNode(name, protocolNames, static_cast<unsigned int>(std::size(protocolNames))),
      client_(client),
      baudrate_("Baudrate", baudrates, static_cast<unsigned int>(std::size(baudrates)), this,
                &SerialControllerNode::applyBaudrate),
      dataBits_("DataBits", dataBits, static_cast<unsigned int>(std::size(dataBits)), this,
                &SerialControllerNode::applyDataBits),
      stopBits_("StopBits", stopBits, static_cast<unsigned int>(std::size(stopBits)), this,
                &SerialControllerNode::applyStopBits),
      parity_("Parity", parity, static_cast<unsigned int>(std::size(parity)), this,
              &SerialControllerNode::applyParity),
      text_("Text", "", kTextLength),
      factoryDefault_("factoryDefault", this, &SerialControllerNode::factoryDefaultMethodCallback,
                      0),
      clearSubscriptions_("clearSubscriptions", this,
                          &SerialControllerNode::clearSubscriptionsMethodCallback, 0)
{
    protocol_.setManual("[BX2 | BX3 | P#2] The used protocol: BX3, BX2 or P#2");
    baudrate_.setManual(
        "[0 | 200 | 300 | 600 | 1200 | 1800 | 2400 | 4800 | 9600 | 19200 | 38400 | 57600 | 115200] "
        "The baudrate of the serial port");
    dataBits_.setManual("[7 | 8] Number of data bits.");
    stopBits_.setManual("[1 | 2] Number of stop bits.");
    parity_.setManual("[None | Odd | Even | Mark | Space] Parity of the serial port.");
    text_.setManual("[<port_text>] User defined  port text.");
    factoryDefault_.setManual("Factory reset");
    clearSubscriptions_.setManual(
        "[] Clears all BX3 subscriptions of the serial port (closes all opened nodes)");
    addProperty(&baudrate_);
    addProperty(&dataBits_);
    addProperty(&stopBits_);
    addProperty(&parity_);
    addProperty(&text_);
    addMethod(&factoryDefault_);
    addMethod(&clearSubscriptions_);
}

SerialControllerNode::~SerialControllerNode()
{
    removeMethod(&clearSubscriptions_);
    removeMethod(&factoryDefault_);
    removeProperty(&text_);
    removeProperty(&parity_);
    removeProperty(&stopBits_);
    removeProperty(&dataBits_);
    removeProperty(&baudrate_);
}

int SerialControllerNode::init()
{
    // Each stored value reaches the port as it is loaded; the defaults of
    // the others reach it together below. The defaults are items of the
    // lists the port accepts.
    if (baudrate_.load() != BX3_OK) {
        (void)baudrate_.setEnumValue(kDefaultBaudrate);
    }
    if (dataBits_.load() != BX3_OK) {
        (void)dataBits_.setEnumValue(kDefaultDataBits);
    }
    if (stopBits_.load() != BX3_OK) {
        (void)stopBits_.setEnumValue(kDefaultStopBits);
    }
    if (parity_.load() != BX3_OK) {
        (void)parity_.setEnumValue(kDefaultParity);
    }
    // True when the port refused them: it keeps the line it has.
    if (client_->configureSerialPort(
            SerialPortSettings{static_cast<SerialPortBaudrate>(baudrate_.getEnumValue()),
                               static_cast<SerialPortDataBits>(dataBits_.getEnumValue()),
                               static_cast<SerialPortParity>(parity_.getEnumValue()),
                               static_cast<SerialPortStopBits>(stopBits_.getEnumValue())})) {
        CpuLog::getLog()->log(Log::Error, "Serial", 0, "The serial port refused its settings");
    }
    if (text_.load() != BX3_OK) {
        (void)text_.setValue(getName());  // any text is taken; a failed store is logged
    }
    return ControllerNode::init();
}

int SerialControllerNode::deinit()
{
    client_->disable();
    return 0;
}

int SerialControllerNode::handleProtocolChanged(unsigned int, unsigned int newProtocol)
{
    client_->setProtocolType(static_cast<ProtocolType>(newProtocol));
    return 0;
}

int SerialControllerNode::handleEnabledChanged(bool enable)
{
    if (enable) {
        // A failed flush only leaves stale bytes to be read: the port is served.
        (void)client_->enable();
    } else {
        client_->disable();
    }
    return 0;
}

int SerialControllerNode::applyBaudrate(unsigned int value)
{
    return client_->setBaudRate(static_cast<SerialPortBaudrate>(value));
}

int SerialControllerNode::applyDataBits(unsigned int value)
{
    return client_->setDataBits(static_cast<SerialPortDataBits>(value));
}

int SerialControllerNode::applyStopBits(unsigned int value)
{
    return client_->setStopBits(static_cast<SerialPortStopBits>(value));
}

int SerialControllerNode::applyParity(unsigned int value)
{
    return client_->setParity(static_cast<SerialPortParity>(value));
}

Bx3ErrorCodes_t SerialControllerNode::factoryDefaultMethodCallback(ArgumentList*, char*,
                                                                   unsigned int)
{
    // A port that refuses the defaults keeps its line: the properties below
    // go on showing it and the call fails.
    const int restored = client_->factoryDefault();
    // Every property is set even when one cannot show the port's setting;
    // the answer then tells that they disagree.
    const Bx3ErrorCodes_t results[] = {
        protocol_.setEnumValue(static_cast<unsigned int>(client_->getProtocolType())),
        baudrate_.setEnumValue(static_cast<unsigned int>(client_->getBaudRate())),
        dataBits_.setEnumValue(static_cast<unsigned int>(client_->getDataBits())),
        stopBits_.setEnumValue(static_cast<unsigned int>(client_->getStopBits())),
        parity_.setEnumValue(static_cast<unsigned int>(client_->getParity()))};
    for (const Bx3ErrorCodes_t result : results) {
        if (result != BX3_OK) {
            return result;
        }
    }
    return restored == 0 ? BX3_OK : BX3_INTERNAL_ERROR;
}

Bx3ErrorCodes_t SerialControllerNode::clearSubscriptionsMethodCallback(ArgumentList*, char*,
                                                                       unsigned int)
{
    client_->clearSubscriptions();
    return BX3_OK;
}
