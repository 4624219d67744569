/*
 * Builds a port's status node, which mirrors the status node on the port's board. The constructor
 * works out board and path from the logical port and adds the local properties; create then
 * registers the node with the board, and the destructor takes it off again. In between,
 * handlePortActiveChange drops the copies and, on activation, fetches them anew through init.
 * Without a board the node is not registered and has PortActive alone, starting as false.
 */
#include "boards/ZarnPortStatusNode.h"

#include "app/ZarnNodeStructure.h"
#include "boards/Board.h"
#include "boards/BoardHelper.h"
#include "boards/BoardManager.h"
#include "objecttree/PropertyBool.h"
#include "objecttree/PropertyText.h"
#include "objecttree/SymlinkProperty.h"
#include "routing/Layer.h"
#include "routing/LogicalPort.h"
#include "routing/PhysicalPort.h"

namespace {

constexpr const char* kPortActive = "PortActive";
constexpr const char* kReferredPortPath = "ReferredPortPath";
constexpr const char* kAudioSource = "AudioSource";

// Null also when the physical port has no layer, so callers can use getLayer() without a test of
// their own.
const PhysicalPort* physicalOf(LogicalPort* port)
{
    const PhysicalPort* physical = port != nullptr ? port->getRepresentedPhysicalPort() : nullptr;
    return physical != nullptr && physical->getLayer() != nullptr ? physical : nullptr;
}

}  // namespace

Board* ZarnPortStatusNode::boardOf(LogicalPort* port)
{
    const PhysicalPort* physical = physicalOf(port);
    if (physical == nullptr || physical->getMainPort() == 0) {
        return nullptr;
    }
    return BoardManager::getInstance()->getBoard(BoardHelper::calculateFrameBoardIndex(
        physical->getLayer()->getLayerType(), port->getPortType(), physical->getMainPort()));
}

MountedDevice* ZarnPortStatusNode::getMountedDevice(LogicalPort* port)
{
    return boardOf(port);
}

std::string ZarnPortStatusNode::calculatePostFix(LogicalPort* port)
{
    const PhysicalPort* physical = physicalOf(port);
    if (physical == nullptr) {
        return std::string();
    }
    // The index is 0-based and the name 1-based: an audio output at index 15 gives
    // "/MEDIA/STATUS/AUDIO/O16".
    const LayerType_t layer = physical->getLayer()->getLayerType();
    return std::string("/MEDIA/STATUS/") + getLayerTypeName(layer) + "/" +
           (physical->getPortType() == PORT_OUTPUT ? "O" : "I") +
           std::to_string(BoardHelper::calculateBoardPortIndex(layer, physical->getMainPort()) +
                          1U);
}

std::shared_ptr<ZarnPortStatusNode> ZarnPortStatusNode::create(const char* name, LogicalPort* port)
{
    auto node = std::make_shared<ZarnPortStatusNode>(name, port);
    if (node->board_ != nullptr) {
        // Registered here and not in the constructor, since a weak pointer can be made only once a
        // shared one owns the node.
        node->board_->addPortStatusNode(std::weak_ptr<BoardPortStatusNodeInterface>(
            std::static_pointer_cast<BoardPortStatusNodeInterface>(node)));
    }
    return node;
}

// The base class is set up before the members, so device and path come from static functions that
// touch no member; board_ and statusPath_ repeat the calculation for later use.
ZarnPortStatusNode::ZarnPortStatusNode(const char* name, LogicalPort* port)
    : CachedMountedNode(name, getMountedDevice(port), calculatePostFix(port).c_str()),
      board_(boardOf(port)),
      name_(name),
      statusPath_(calculatePostFix(port))
{
    if (const PhysicalPort* physical = physicalOf(port)) {
        layer_ = physical->getLayer()->getLayerType();
        type_ = physical->getPortType();
    }
    // Comes last because it reads board_, name_, statusPath_, layer_ and type_.
    initLocalProperties();
}

ZarnPortStatusNode::~ZarnPortStatusNode()
{
    if (board_ != nullptr) {
        // A weak reference to this node has expired by now, so the node is named by its plain
        // address.
        board_->removePortStatusNode(this);
    }
}

void ZarnPortStatusNode::initLocalProperties()
{
    portActive_ = std::make_shared<PropertyBool>(kPortActive);
    (void)portActive_->setValue(false);  // a plain bool: always taken
    portActive_->setReadOnly(true);
    addProperty(portActive_);
    // Without a board the node only says that the port is not active.
    if (board_ == nullptr) {
        return;
    }
    const std::string referred = std::string("SYS/") + board_->getId() + "/MNT" + statusPath_;
    referredPortPath_ = std::make_shared<PropertyText>(kReferredPortPath, referred.c_str(),
                                                       kReferredPortPathLength);
    referredPortPath_->setReadOnly(true);
    addProperty(referredPortPath_);
    if (layer_ != LAYER_AUDIO || type_ == PORT_INPUT) {
        return;
    }
    // Reaching the PORTS node builds its children, PARAMETERS among them.
    const std::string parametersPath = "/MEDIA/PORTS/AUDIO/" + name_ + "/PARAMETERS";
    const std::shared_ptr<Bx3Node> parameters =
        ZarnNodeStructure::getInstance()->getRootNode()->getNodePointer(
            NodePath(parametersPath.c_str()));
    std::shared_ptr<Property> target =
        parameters != nullptr ? parameters->getPropertyPointer(kAudioSource) : nullptr;
    // A missing PARAMETERS node or property just leaves the link out; it is not looked for again
    // later.
    if (target != nullptr) {
        audioSource_ = std::make_shared<SymlinkProperty>(kAudioSource, target);
        addProperty(audioSource_);
    }
}

void ZarnPortStatusNode::deinit()
{
    CachedMountedNode::deinit();
}

void ZarnPortStatusNode::handlePortActiveChange(bool active)
{
    // The copies of the last connection go first: a new one reads them afresh.
    removeCopies();
    // init is tried only on activation, and PortActive turns true only after it has succeeded; a
    // failed init ends in false, like a deactivation.
    if (active && init()) {
        (void)portActive_->setValue(true);  // a plain bool: always taken
        return;
    }
    (void)portActive_->setValue(false);  // a plain bool: always taken
}
