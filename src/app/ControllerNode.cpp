#include "app/ControllerNode.h"

ControllerNode::PropertyProtocol::PropertyProtocol(ControllerNode* node, const EnumItem* items,
                                                   unsigned int count)
    : PropertyEnum("Protocol", items, count), node_(node)
{}

Bx3ErrorCodes_t ControllerNode::PropertyProtocol::setValue(const char* text)
{
    const unsigned int current = getEnumValue();
    const unsigned int none = ~0u;
    const unsigned int wanted = parseValue(text, none);
    if (wanted == none) {
        return BX3_INVALID_VALUE;
    }
    if (wanted == current) {
        return BX3_OK;
    }
    const int answer = node_->setProtocol(wanted);
    if (answer != 0) {
        return static_cast<Bx3ErrorCodes_t>(answer);
    }
    return PropertyEnum::setValue(text);
}

ControllerNode::PropertyEnabled::PropertyEnabled(ControllerNode* node)
    : PropertyBool("Enabled"), node_(node)
{}

Bx3ErrorCodes_t ControllerNode::PropertyEnabled::setValue(bool value)
{
    if (getValue() == value) {
        return BX3_OK;
    }
    // A change that could not be stored was taken back: the port must not
    // follow it.
    if (PropertyBool::setValue(value) != BX3_OK || getValue() != value) {
        return BX3_INTERNAL_ERROR;
    }
    return static_cast<Bx3ErrorCodes_t>(node_->handleEnabledChanged(value));
}

ControllerNode::ControllerNode(const char* name, const PropertyEnum::EnumItem* protocols,
                               unsigned int protocolCount)
    : Bx3Node(name), protocol_(this, protocols, protocolCount), enabled_(this)
{
    enabled_.setManual("[\"true\" | \"false\"] Is this controller enabled?");
    addProperty(&protocol_);
    addProperty(&enabled_);
}

ControllerNode::~ControllerNode()
{
    removeProperty(&enabled_);
    removeProperty(&protocol_);
}

int ControllerNode::init()
{
    // Anything but a good stored value gives the default: a damaged row must
    // neither show a protocol the port does not speak nor silence the port.
    if (protocol_.load() != BX3_OK) {
        (void)protocol_.setEnumValue(defaultProtocolType);  // the default is in the list
    }
    setProtocol(protocol_.getEnumValue());
    if (enabled_.load() != BX3_OK) {
        // A default that cannot be stored is logged by the property itself.
        (void)enabled_.setValue(true);
    }
    return 0;
}

int ControllerNode::deinit()
{
    return 0;
}

bool ControllerNode::testProtocolClientMatch(ProtocolClient*)
{
    return false;
}

bool ControllerNode::canProtocolChange(unsigned int)
{
    return true;
}

int ControllerNode::handleProtocolChanged(unsigned int, unsigned int)
{
    return 0;
}

int ControllerNode::handleEnabledChanged(bool)
{
    return 0;
}

int ControllerNode::setProtocol(unsigned int newProtocol)
{
    if (!canProtocolChange(newProtocol)) {
        return BX3_ALREADY_EXISTS;
    }
    return handleProtocolChanged(protocol_.getEnumValue(), newProtocol);
}
