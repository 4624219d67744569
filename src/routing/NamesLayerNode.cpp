/*
 * Keeps one text property per named port and carries its text between three places: the property,
 * the physical port and the names table. updateNamesProperties builds the properties, and each is
 * then filled from its stored row or, failing that, from the port. A later SET arrives in
 * readValueFromString, which changes the property first, then the table, then the port, so that a
 * refused text reaches neither of the last two.
 */
#include "routing/NamesLayerNode.h"

#include "routing/IoNamesDatabaseModel.h"
#include "routing/Layer.h"
#include "routing/LogicalCrosspoint.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/PhysicalPort.h"
#include "routing/RoomConfig.h"
#include "runtime/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

NamesLayerNode::PropertyPortName::PropertyPortName(const char* name, PhysicalPort* port,
                                                   uint8_t layer)
    : PropertyFormattedText(name, "%s;%s"), port_(port), layer_(layer)
{}

bool NamesLayerNode::PropertyPortName::isValid(const char* text, unsigned int)
{
    if (text == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(text);
    if (length == 0) {
        return true;
    }
    if (length < 3 || text[1] != ';') {
        return false;
    }
    // atoi stops at the separator, so "8;Cam" gives 8 and passes and "9;Cam" is refused; "12;Cam"
    // has already failed because its second character is not ';'.
    const int bitmap = std::atoi(text);
    return bitmap >= 0 && bitmap <= kMaxBitmap;
}

void NamesLayerNode::PropertyPortName::applyToPort(const char* text)
{
    // setBitmap is given a string of one character; the text itself would bring the separator and
    // the name along.
    const char bitmap[2] = {text[0], '\0'};
    port_->setBitmap(bitmap);
    // A stored "5" has neither separator nor name.
    port_->setName(std::strlen(text) >= 2 ? text + 2 : "");
}

void NamesLayerNode::PropertyPortName::showPort()
{
    (void)setValue(port_->getBitmap(), port_->getName());  // a text too long is cut, not refused
}

bool NamesLayerNode::PropertyPortName::load()
{
    char text[kStoredTextSize];
    if (IoNamesDatabaseModel::getInstance()->getPortName(port_->toPhyIOPort(), layer_, text,
                                                         sizeof(text)) != 1 ||
        text[0] == '\0') {
        return false;
    }
    // The base class's method is named outright: this class's own override would write the row
    // just read back to the table.
    const bool accepted = PropertyFormattedText::readValueFromString(text, sizeof(text)) == BX3_OK;
    applyToPort(text);
    return accepted;
}

Bx3ErrorCodes_t NamesLayerNode::PropertyPortName::readValueFromString(const char* text,
                                                                      unsigned int length)
{
    if (text == nullptr) {
        return BX3_INVALID_VALUE;
    }
    LockGuard guard(getLock());
    std::string current;
    // A SET of the text already shown ends here, without a database write or a change to the port.
    if (getValueText(current) == BX3_OK && current == text) {
        return BX3_OK;
    }
    const Bx3ErrorCodes_t result = PropertyFormattedText::readValueFromString(text, length);
    if (result != BX3_OK) {
        return result;
    }
    // The table replaces the row on conflict: no removal first, so a failed
    // insert never loses the stored name.
    const Bx3ErrorCodes_t read = getValueText(current);
    if (read != BX3_OK) {
        return read;  // nothing to store or show
    }
    // A failed insert is logged and no more: the port still takes the new name, and the caller
    // gets BX3_OK.
    if (IoNamesDatabaseModel::getInstance()->setPortName(port_->toPhyIOPort(), layer_,
                                                         current.c_str()) != 0) {
        PhysicalCrosspointManager::getInstance()->getSystemLogger()->log(
            Log::Error, "CPU-XP", 0, "Failed to save portname into database (%s)", current.c_str());
    }
    // An empty text asks for the default: bitmap 0 and a generated name, which showPort puts into
    // the property. The row was stored empty, and load treats an empty row as none.
    if (current.empty()) {
        port_->setBitmap("0");
        port_->generateName();
        showPort();
    } else {
        applyToPort(current.c_str());
    }
    return BX3_OK;
}

NamesLayerNode::NamesLayerNode(LogicalCrosspoint* crosspoint, RoomConfig* config)
    : Bx3Node(crosspoint->getLayer()->getName()), crosspoint_(crosspoint), config_(config)
{}

NamesLayerNode::~NamesLayerNode() = default;

void NamesLayerNode::init()
{
    for (unsigned i = 0; i < kMaxPorts; ++i) {
        inputs_[i].reset();
        outputs_[i].reset();
    }
}

std::shared_ptr<NamesLayerNode::PropertyPortName>* NamesLayerNode::table(PortType type)
{
    return type == PORT_INPUT ? inputs_ : type == PORT_OUTPUT ? outputs_ : nullptr;
}

NamesLayerNode::PropertyPortName* NamesLayerNode::getPortName(PortType type, unsigned number) const
{
    if (number == 0 || number > kMaxPorts) {
        return nullptr;
    }
    const std::shared_ptr<PropertyPortName>* entries = type == PORT_INPUT    ? inputs_
                                                       : type == PORT_OUTPUT ? outputs_
                                                                             : nullptr;
    return entries != nullptr ? entries[number - 1].get() : nullptr;
}

void NamesLayerNode::updateNamesProperties(PortType type)
{
    std::shared_ptr<PropertyPortName>* entries = table(type);
    if (entries == nullptr) {
        return;  // virtual control ports have no names
    }
    for (unsigned i = 0; i < kMaxPorts && entries[i] != nullptr; ++i) {
        removeProperty(entries[i]);
        entries[i].reset();
    }
    const LayerType_t layer = crosspoint_->getLayer()->getLayerType();
    const unsigned count = config_->getPortNumbers(layer, type);
    for (unsigned n = 1; n <= count && n <= kMaxPorts; ++n) {
        LogicalPort* port = crosspoint_->getLogicalPort(type, n);
        PhysicalPort* physical = port != nullptr ? port->getRepresentedPhysicalPort() : nullptr;
        if (physical == nullptr) {
            continue;
        }
        char name[16];
        std::snprintf(name, sizeof(name), "%c%u", getPortTypeLetter(type), n);
        // Port numbers start at 1 and slots at 0, so O1 sits in outputs_[0]; getPortName subtracts
        // the same one.
        entries[n - 1] = std::make_shared<PropertyPortName>(name, physical, layer);
        addProperty(entries[n - 1]);
        // False also covers a stored text the property refused; the port has by then taken what it
        // could from it, and showPort brings the property into line.
        if (!entries[n - 1]->load()) {
            entries[n - 1]->showPort();
        }
    }
}
