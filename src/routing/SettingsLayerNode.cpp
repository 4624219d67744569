/*
 * Publishes what one switching layer can do and turns the room's assign lists into ports and
 * nodes. init() fills the information properties from the Layer and adds them read-only.
 * loadBackAssignLists() writes a generated text to the input list and then to the output list.
 * AssignmentProperty hands each text to the LogicalCrosspoint and, once it is accepted, calls back
 * into the owning SettingsLayerNode, which refreshes the names, ports and status nodes of the same
 * layer and the room's size. The lists and the node share the crosspoint and the config as plain
 * pointers.
 */
#include "routing/SettingsLayerNode.h"

#include "protocol/NotificationGenerator.h"
#include "routing/Layer.h"
#include "routing/LogicalCrosspoint.h"
#include "routing/NamesNode.h"
#include "routing/PhysicalCrosspoint.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/PortsNode.h"
#include "routing/RoomConfig.h"
#include "routing/RoomNameNode.h"
#include "routing/XPNode.h"
#include "runtime/Log.h"

#include <string>
#include <utility>

namespace {

// A limit the layer does not have reads "oo".
String limitText(uint16_t limit)
{
    return limit == 0xFFFF ? String("oo") : String::createFormattedString("%u", limit);
}

const char* assignListName(PortType type)
{
    // A type other than input or output falls through to the VCP name.
    switch (type) {
        case PORT_INPUT:
            return "InputAssignList";
        case PORT_OUTPUT:
            return "OutputAssignList";
        default:
            return "VcpAssignList";
    }
}

// Every port of the type in ascending order: "I1;I2;...;".
std::string generatedList(char letter, unsigned count)
{
    // A count of 3 with 'I' gives "I1;I2;I3;"; a count of 0 skips the loop and gives an empty
    // text.
    std::string text;
    for (unsigned n = 1; n <= count; ++n) {
        text += letter + std::to_string(n) + ";";
    }
    return text;
}

// Notifications stay off while the dependent nodes are rebuilt, so nobody
// hears of their intermediate states; the state before comes back.
class NotificationPause
{
public:
    // Remembers the state before switching off. A pause inside another one finds notifications off
    // already and leaves them off when it ends, so only the outer one turns them on again.
    NotificationPause()
        : generator_(NotificationGenerator::getInstance()),
          wasEnabled_(generator_->areNotificationsEnabled())
    {
        generator_->disableNotifications();
    }
    ~NotificationPause()
    {
        if (wasEnabled_) {
            generator_->enableNotifications();
        }
    }
    // A copy's destructor could turn notifications on again while the first pause is still in
    // force.
    NotificationPause(const NotificationPause&) = delete;
    NotificationPause& operator=(const NotificationPause&) = delete;

private:
    // Declared before wasEnabled_, whose initializer already calls through this pointer; members
    // are initialized in order of declaration.
    NotificationGenerator* generator_;
    bool wasEnabled_;
};

}  // namespace

SettingsLayerNode::AssignmentProperty::AssignmentProperty(LogicalCrosspoint* crosspoint,
                                                          PortType type, RoomConfig* config,
                                                          SettingsLayerNode* owner)
    : PropertyList(assignListName(type), crosspoint->getNumberOfPorts(type), kAssignItemWidth),
      type_(type),
      crosspoint_(crosspoint),
      config_(config),
      owner_(owner)
{
    // The item count after a write becomes the room's port number, so it has to follow the length
    // of the text.
    setItemCountChange(true);
}

// Works in three stages: the list takes the text, the crosspoint binds the ports, then the
// dependent nodes are rebuilt. An error from either of the first two stages is returned at once,
// and nothing is rebuilt.
Bx3ErrorCodes_t SettingsLayerNode::AssignmentProperty::readValueFromString(const char* text,
                                                                           unsigned int length)
{
    const Bx3ErrorCodes_t written = PropertyList::readValueFromString(text, length);
    if (written != BX3_OK) {
        return written;
    }
    // The crosspoint's grammar has no separator after the last entry.
    std::string entries(text);
    // "I1;I2;" goes on as "I1;I2". The check for an empty text comes first because back() on an
    // empty string is undefined.
    if (!entries.empty() && entries.back() == ';') {
        entries.pop_back();
    }
    const Bx3ErrorCodes_t result = crosspoint_->setAssignment(type_, entries.c_str());
    if (result != BX3_OK) {
        return result;
    }
    // Created only after both error returns, so a refused text does not touch the notification
    // state. It lasts until the return below, when all four updates are done.
    NotificationPause pause;
    config_->setPortNumbers(crosspoint_->getLayer()->getLayerType(), type_,
                            static_cast<uint16_t>(getItemCount()));
    // These updates must follow setAssignment(): the status nodes are built from the port count
    // and logical ports that the crosspoint reports at this moment.
    owner_->updateNamesNode(type_);
    owner_->updatePortsNodes(type_);
    owner_->updatePortStatusNodes(type_);
    owner_->updateRoomSize();
    return BX3_OK;
}

// The crosspoint and its layer must exist already, as the node takes its name from them. The
// information properties are created here with placeholder values; the three assign lists stay
// null until loadBackAssignLists().
SettingsLayerNode::SettingsLayerNode(LogicalCrosspoint* crosspoint, RoomConfig* config)
    : Bx3Node(crosspoint->getLayer()->getName()),
      crosspoint_(crosspoint),
      config_(config),
      maxSrcToDst_(std::make_shared<PropertyText>("MaxSrcToDst", "", kInfoTextLength)),
      maxDstToSrc_(std::make_shared<PropertyText>("MaxDstToSrc", "", kInfoTextLength)),
      subports_(std::make_shared<PropertyInteger>("Subports", 0)),
      vcpPorts_(std::make_shared<PropertyInteger>("VcpPorts", 0)),
      layout_(std::make_shared<PropertyList>("Layout", 4, 1)),
      muteAvailable_(std::make_shared<PropertyBool>("MuteAvailable"))
{}

SettingsLayerNode::~SettingsLayerNode() = default;

void SettingsLayerNode::init()
{
    const Layer* layer = crosspoint_->getLayer();
    maxSrcToDst_->setManual(
        "[<max_source_number> | \"oo\"] The maximum number of sources that "
        "can be connected to one destination at same time in this layer.");
    maxDstToSrc_->setManual(
        "[<max_dest_number> | \"oo\"] The maximum number of destinations "
        "that can be connected to one source at same time in this layer.");
    subports_->setManual("[<subport_number>] The number of available subports per port.");
    vcpPorts_->setManual("[<vcp_number>] The number of available VCP ports.");
    layout_->setManual(
        "[4*{<0 | 1> \";\"}] Inputs to the sources;Outputs to the sources;Inputs "
        "to the destinations;Outputs to the destinations;");
    muteAvailable_->setManual("[0 | 1] Indicates if the mute function is available on the layer");

    // Plain texts, integers and a bool: always taken.
    (void)maxSrcToDst_->setValue(limitText(layer->getMaxNumberOfSources()).data());
    (void)maxDstToSrc_->setValue(limitText(layer->getMaxNumberOfDestinations()).data());
    (void)subports_->setValue(layer->getSubPortCount());
    (void)vcpPorts_->setValue(layer->getVCPPortCount());
    // The order is fixed by the manual text above: sources first, then destinations, with inputs
    // before outputs in each. A layer whose inputs are only sources and whose outputs are only
    // destinations gives "1;0;0;1;".
    const String layout = String::createFormattedString(
        "%d;%d;%d;%d;", layer->isInputAvailableAsSource() ? 1 : 0,
        layer->isOutputAvailableAsSource() ? 1 : 0, layer->isInputAvailableAsDestination() ? 1 : 0,
        layer->isOutputAvailableAsDestination() ? 1 : 0);
    // Four one-digit items: the list's own form.
    (void)layout_->readValueFromString(layout.data(), layout.size() + 1);
    (void)muteAvailable_->setValue(layer->isMuteAvailable());

    const std::shared_ptr<Property> info[] = {maxSrcToDst_, maxDstToSrc_, subports_,
                                              vcpPorts_,    layout_,      muteAvailable_};
    for (const std::shared_ptr<Property>& property : info) {
        property->setReadOnly(true);
        addProperty(property);
    }
}

// Creates and adds the three lists, then applies generated texts to two of them. The VCP list gets
// no text here, so no rebuild runs for PORT_VCP.
void SettingsLayerNode::loadBackAssignLists()
{
    PhysicalCrosspointManager::getInstance()->getSystemLogger()->log(
        Log::Notice, "CPU-XP", 0, "Loading %s/%s", config_->getRoomName().data(), getName());
    inputs_ = std::make_shared<AssignList>(crosspoint_, PORT_INPUT, config_, this);
    outputs_ = std::make_shared<AssignList>(crosspoint_, PORT_OUTPUT, config_, this);
    vcps_ = std::make_shared<AssignList>(crosspoint_, PORT_VCP, config_, this);
    for (const std::shared_ptr<AssignList>& list : {inputs_, outputs_, vcps_}) {
        list->setReadOnly(true);
        addProperty(list);
    }

    const PhysicalCrosspoint* physical =
        PhysicalCrosspointManager::getInstance()->getPhysicalCrosspoint(
            crosspoint_->getLayer()->getLayerType());
    // Without a physical crosspoint both counts are 0; the lists are still applied, with empty
    // texts.
    const unsigned inputs = physical != nullptr ? physical->getNumberOfInputPorts() : 0;
    const unsigned outputs = physical != nullptr ? physical->getNumberOfOutputPorts() : 0;
    // Three inputs and two outputs give "I1;I2;I3;" and "O1;O2;". Both strings are named locals
    // because the loop below only holds pointers to them.
    const std::string inputText = generatedList('I', inputs);
    const std::string outputText = generatedList('O', outputs);
    // A list the crosspoint refuses leaves the layer without ports of that
    // type, which the log says; the other list is applied all the same.
    for (const auto& assigned :
         {std::make_pair(inputs_.get(), &inputText), std::make_pair(outputs_.get(), &outputText)}) {
        const std::string& text = *assigned.second;
        // The length counts the terminating null: "I1;I2;" is passed as 7.
        const Bx3ErrorCodes_t result = assigned.first->readValueFromString(
            text.c_str(), static_cast<unsigned int>(text.size() + 1));
        if (result != BX3_OK) {
            PhysicalCrosspointManager::getInstance()->getSystemLogger()->log(
                Log::Error, "CPU-XP", static_cast<unsigned int>(result), "%s/%s: ports %s refused",
                config_->getRoomName().data(), getName(), assigned.first->getName());
        }
    }
}

// Finds this layer's node under the room child that the given getter returns, so one body serves
// the names, ports and crosspoint branches. LAYER_VIDEO in the return type is never evaluated; it
// only lets the compiler deduce what getLayer() returns. The definition can stay in this source
// file because the template is private and used only below.
template <typename Parent>
auto SettingsLayerNode::sibling(Parent* (RoomNameNode::*child)() const) const
    -> decltype(std::declval<Parent>().getLayer(LAYER_VIDEO))
{
    // The room's multi-layer children hold the same layers as this one.
    RoomNameNode* room = config_->getRoom();
    // A room that is not set, or a room without this child, ends in a null result rather than an
    // error.
    Parent* parent = room != nullptr ? (room->*child)() : nullptr;
    return parent != nullptr ? parent->getLayer(crosspoint_->getLayer()->getLayerType()) : nullptr;
}

// A missing node is skipped silently here and in the three updates below, so applying a list still
// reports BX3_OK in a room that lacks some of these children.
void SettingsLayerNode::updateNamesNode(PortType type)
{
    if (NamesLayerNode* layer = sibling(&RoomNameNode::getNamesNode)) {
        layer->updateNamesProperties(type);
    }
}

void SettingsLayerNode::updatePortsNodes(PortType type)
{
    if (PortsLayerNode* layer = sibling(&RoomNameNode::getPortsNode)) {
        layer->updatePortNodes(type);
    }
}

// Reaches XPLayerNode::updatePortStatusNodes(), which ignores types other than input and output.
void SettingsLayerNode::updatePortStatusNodes(PortType type)
{
    if (XPLayerNode* layer = sibling(&RoomNameNode::getXpNode)) {
        layer->updatePortStatusNodes(type);
    }
}

void SettingsLayerNode::updateRoomSize()
{
    RoomNameNode* room = config_->getRoom();
    if (room != nullptr) {
        room->updateSizePropertyValue();
    }
}
