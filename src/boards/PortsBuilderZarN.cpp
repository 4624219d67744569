/*
 * Makes port nodes that start out empty and call back into the builder when a client first reaches
 * their contents. The children step works out which board holds the port, tells the path there and
 * hangs a mirror of the board's node below the port. The builder also records its nodes by
 * physical port, so that a factory reset can go from a port to its mirror and call the board
 * through it. Creation, removal and reset share that map under one mutex. Nodes, methods and
 * mirrors keep plain pointers to the builder, which has to outlive them.
 */
#include "boards/PortsBuilderZarN.h"

#include "boards/Board.h"
#include "boards/BoardHelper.h"
#include "boards/BoardManager.h"
#include "boards/MountedNode.h"
#include "boards/PortsSymlinkNodeZARN.h"
#include "objecttree/Method.h"
#include "objecttree/PropertyText.h"
#include "routing/Layer.h"
#include "routing/LogicalPort.h"
#include "routing/LogicalPortNode.h"
#include "routing/PhysicalPort.h"

#include <mutex>
#include <string>

// A port node that builds what the builder gives it on first use, once.
class PortsBuilderZarN::DynamicLogicalPortNode : public LogicalPortNode
{
public:
    DynamicLogicalPortNode(const char* name, LogicalPort* port, RoomConfig* config,
                           PortsBuilderZarN* builder)
        : LogicalPortNode(name, port, config), builder_(builder)
    {}

    // Empty on purpose: building here would undo the delay, so the accessors below do it instead.
    void init() override {}

    Bx3ErrorCodes_t getChildNodeList(ChildNodeNameList* list, bool includeHidden) override
    {
        buildChildren();
        return LogicalPortNode::getChildNodeList(list, includeHidden);
    }
    std::shared_ptr<Bx3Node> getNodePointer(const NodePath& path) override
    {
        buildChildren();
        return LogicalPortNode::getNodePointer(path);
    }
    // factoryReset() relies on the build here: it reaches the mirror of a port that no client has
    // visited yet.
    std::shared_ptr<Bx3Node> getChildNode(const char* name) override
    {
        buildChildren();
        return LogicalPortNode::getChildNode(name);
    }
    Bx3ErrorCodes_t getPropertyList(PropertyDescriptorList* list) override
    {
        buildPropertiesAndMethods();
        return LogicalPortNode::getPropertyList(list);
    }
    Bx3ErrorCodes_t getMethodList(MethodNameList* list) override
    {
        buildPropertiesAndMethods();
        return LogicalPortNode::getMethodList(list);
    }
    std::shared_ptr<Property> getPropertyPointer(const char* name) override
    {
        buildPropertiesAndMethods();
        return LogicalPortNode::getPropertyPointer(name);
    }
    std::shared_ptr<Method> getMethodPointer(const char* name) override
    {
        buildPropertiesAndMethods();
        return LogicalPortNode::getMethodPointer(name);
    }
    // Lists all three kinds, so both sets have to be there before the base class collects them.
    Bx3ErrorCodes_t getAll(ChildNodeNameList* childList, PropertyDescriptorList* propertyList,
                           MethodNameList* methodList, bool includeHidden) override
    {
        buildChildren();
        buildPropertiesAndMethods();
        return LogicalPortNode::getAll(childList, propertyList, methodList, includeHidden);
    }
    Bx3ErrorCodes_t getAllPropertiesAndMethods(PropertyDescriptorList* propertyList,
                                               MethodNameList* methodList) override
    {
        buildPropertiesAndMethods();
        return LogicalPortNode::getAllPropertiesAndMethods(propertyList, methodList);
    }

private:
    // Several clients may reach a node first at once: each set is built
    // by one of them, the others wait for it.
    void buildChildren()
    {
        // The flag is set only when the build returns; after an exception the next caller tries
        // again. The builder must add to the node without going through the accessors above, since
        // entering the same call_once from inside it would wait for itself.
        std::call_once(childrenBuilt_, [this] { builder_->generateChildNodes(this); });
    }
    void buildPropertiesAndMethods()
    {
        std::call_once(propertiesAndMethodsBuilt_, [this] {
            builder_->generateProperties(this);
            // A PORT_VCP node gets no methods, yet its set counts as built and is not tried again.
            if (getPortType() != PORT_VCP) {
                builder_->generateMethods(this);
            }
        });
    }

    // Not owned; used at the first access, which may come long after construction.
    PortsBuilderZarN* builder_;
    std::once_flag childrenBuilt_;
    std::once_flag propertiesAndMethodsBuilt_;
};

// Not offered by this frame: the compressed port description.
class PortsBuilderZarN::GetXMLMethod : public Method
{
public:
    explicit GetXMLMethod(LogicalPort* port) : Method("getXml"), port_(port) {}
    unsigned int getArgumentCount() const override { return 1; }
    const char* getManual() const override { return "Port XML returned in a compressed format."; }
    Bx3ErrorCodes_t call(ArgumentList*, char*, unsigned int) override
    {
        // Answers without reading the arguments or touching the result buffer.
        return BX3_NOT_IMPLEMENTED;
    }

private:
    [[maybe_unused]] LogicalPort* port_;  // not owned
};

// Not offered by this frame: copying a port's settings to its like.
class PortsBuilderZarN::ApplyForAllMethod : public Method
{
public:
    ApplyForAllMethod(LogicalPortNode* node, PortsBuilderZarN* builder)
        : Method("applyForAll"), node_(node), builder_(builder)
    {}
    unsigned int getArgumentCount() const override { return 0; }
    const char* getManual() const override
    {
        return "Apply the current port's configuration to all ports (only on cards with the same "
               "PartNumber).";
    }
    Bx3ErrorCodes_t call(ArgumentList*, char*, unsigned int) override
    {
        return BX3_NOT_IMPLEMENTED;
    }

private:
    [[maybe_unused]] LogicalPortNode* node_;      // not owned
    [[maybe_unused]] PortsBuilderZarN* builder_;  // not owned
};

namespace {

// True for ports on the video or audio layer. A null port or one without a layer gives false, so
// callers may use the port's layer without a further test once this returned true.
bool isBoardLayer(const PhysicalPort* port)
{
    const Layer* layer = port != nullptr ? port->getLayer() : nullptr;
    return layer != nullptr &&
           (layer->getLayerType() == LAYER_VIDEO || layer->getLayerType() == LAYER_AUDIO);
}

}  // namespace

// The + 1 skips the leading slash, as a child is looked up by its bare name: "/SYS" becomes "SYS".
// Without a root there is no such node; ports then still tell their path but get no mirror.
PortsBuilderZarN::PortsBuilderZarN(const std::shared_ptr<Bx3Node>& root)
    : sys_(root != nullptr ? root->getChildNode(ioPortBasePath + 1) : nullptr)
{}

PortsBuilderZarN::~PortsBuilderZarN() = default;

LogicalPortNode* PortsBuilderZarN::createLogicalPortNode(const char* name, LogicalPort* port,
                                                         RoomConfig* config)
{
    // The caller gets the node; the map keeps only a plain pointer to it and never deletes it.
    auto* node = new DynamicLogicalPortNode(name, port, config, this);
    std::lock_guard<std::mutex> guard(nodesMutex_);
    // A second node for the same physical port takes the place of the first.
    nodes_[port->getRepresentedPhysicalPort()] = node;
    return node;
}

// Has to be told of a node that goes away, or factoryReset() would follow a dangling pointer.
void PortsBuilderZarN::handleLogicalPortNodeRemoval(LogicalPortNode* node)
{
    std::lock_guard<std::mutex> guard(nodesMutex_);
    for (auto entry = nodes_.begin(); entry != nodes_.end();) {
        // The map is keyed by port, so the node is searched by value. erase() returns the entry
        // after the removed one, which keeps the loop valid.
        entry = entry->second == node ? nodes_.erase(entry) : std::next(entry);
    }
}

// Adds the path property first and the mirror last. Where a later step finds nothing, what was
// added before stays: a port whose board has no mounted tree still tells where it lives.
void PortsBuilderZarN::generateChildNodes(LogicalPortNode* node)
{
    PhysicalPort* port = node->getLogicalPort()->getRepresentedPhysicalPort();
    if (!isBoardLayer(port)) {
        return;
    }
    // The layer is there: isBoardLayer() has tested it.
    const LayerType_t layer = port->getLayer()->getLayerType();
    const unsigned short main = port->getMainPort();
    // The slot table decides which board holds the port; a port past the
    // frame's boards has neither a path nor a mirror.
    Board* board = BoardManager::getInstance()->getBoard(
        BoardHelper::calculateFrameBoardIndex(layer, port->getPortType(), main));
    if (board == nullptr || main == 0) {
        return;
    }
    // The board counts its ports from 1 while the computed index starts at 0, hence the + 1: index
    // 15 of an audio output gives "/MEDIA/AUDIO/O16". Port types other than PORT_OUTPUT get the
    // letter "I".
    const std::string boardPath =
        std::string("/MEDIA/") + getLayerTypeName(layer) + "/" +
        (port->getPortType() == PORT_OUTPUT ? "O" : "I") +
        std::to_string(BoardHelper::calculateBoardPortIndex(layer, main) + 1U);
    // With the board "LS4" this gives "SYS/LS4/MNT/MEDIA/AUDIO/O16", 26 characters of the 64
    // allowed.
    const std::string referred = std::string("SYS/") + board->getId() + "/MNT" + boardPath;
    auto property = std::make_shared<PropertyText>("ReferredPortPath", referred.c_str(),
                                                   kReferredPortPathLength);
    property->setReadOnly(true);
    node->addProperty(property);
    std::shared_ptr<Bx3Node> boardNode =
        sys_ != nullptr ? sys_->getChildNode(board->getId()) : nullptr;
    std::shared_ptr<Bx3Node> mounted =
        boardNode != nullptr ? boardNode->getChildNode("MNT") : nullptr;
    std::shared_ptr<Bx3Node> mirror = createParametersNode(mounted, boardPath.c_str(), port);
    if (mirror != nullptr) {
        node->addChildNode(mirror);
    }
}

std::shared_ptr<Bx3Node> PortsBuilderZarN::createParametersNode(
    const std::shared_ptr<Bx3Node>& mountedNode, const char* boardPath, PhysicalPort* port)
{
    // Null for a missing node as well as for one of another type, so the caller need not test what
    // it passes.
    auto* mounted = dynamic_cast<MountedNode*>(mountedNode.get());
    const std::shared_ptr<Bx3Node> linked =
        mounted != nullptr ? mounted->getRemoteNodePointer(boardPath) : nullptr;
    if (linked == nullptr) {
        return nullptr;
    }
    return std::make_shared<PortsSymlinkNodeZARN>(port, kParameters, this, linked);
}

void PortsBuilderZarN::generateProperties(LogicalPortNode*) {}

void PortsBuilderZarN::generateMethods(LogicalPortNode* node)
{
    node->addMethod(std::make_shared<GetXMLMethod>(node->getLogicalPort()));
    // Ports on other layers have no board node to copy settings from, so they get only "getXml".
    if (isBoardLayer(node->getLogicalPort()->getRepresentedPhysicalPort())) {
        node->addMethod(std::make_shared<ApplyForAllMethod>(node, this));
    }
}

// Resets the port's settings by calling the factory-defaults method on its PARAMETERS mirror.
// BX3_NOT_EXISTS tells that the port has no node here or that its node has no mirror.
Bx3ErrorCodes_t PortsBuilderZarN::factoryReset(PhysicalPort* port)
{
    DynamicLogicalPortNode* node = nullptr;
    {
        // Held for the lookup only: building the children and calling the board below can take
        // time and must not block nodes that come and go.
        std::lock_guard<std::mutex> guard(nodesMutex_);
        const auto found = nodes_.find(port);
        node = found != nodes_.end() ? found->second : nullptr;
    }
    if (node == nullptr) {
        return BX3_NOT_EXISTS;
    }
    const std::shared_ptr<Bx3Node> parameters = node->getChildNode(kParameters);
    if (parameters == nullptr) {
        return BX3_NOT_EXISTS;
    }
    // Room for an empty text or one character; the answer's text is dropped and only the code
    // counts.
    char result[2] = {};
    return parameters->callMethod(PortsSymlinkNode::kFactoryDefaults, "", result, sizeof(result));
}
