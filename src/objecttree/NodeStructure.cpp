/*
 * Resolves a path to a node, property or method of the tree and passes one request on to it.
 * Lookups run through getNode, which walks down from root_ with the cursor inside the caller's
 * path; getProperty and getMethod then look up a name on the node it returns. Opening and closing
 * take a longer way, since a path ending in "*" is first expanded by findSubscribedNodes into a
 * list of nodes. The shared state is root_, stored and loaded atomically; until a root is set, a
 * lookup finds nothing.
 */
#include "objecttree/NodeStructure.h"

#include "objecttree/ChildNodeNameList.h"
#include "objecttree/Method.h"
#include "objecttree/Property.h"
#include "objecttree/PropertyDescriptorList.h"

#include <cstring>

namespace {

// strncpy writes no terminator when the text fills the room, so the last byte is kept back and set
// by hand: "abcdef" with size 4 becomes "abc". A size of 0 must return early, as size - 1 would
// wrap to a huge count. The text must not be null.
void copyCut(const char* text, char* buffer, unsigned int size)
{
    if (size == 0) {
        return;
    }
    std::strncpy(buffer, text, size - 1);
    buffer[size - 1] = '\0';
}

// Resets the caller's cursor however the walk ends.
struct CursorReset
{
    const NodePath& path;
    ~CursorReset() { path.reset(); }
};

constexpr const char* kAllChildren = "*";

}  // namespace

NodeStructure* NodeStructure::getInstance()
{
    static NodeStructure instance;
    return &instance;
}

void NodeStructure::setRootNode(Bx3Node* node)
{
    // The empty deleter lets a borrowed root travel as a shared_ptr like an owned one. Copies of
    // it do not keep the node alive, so its owner must outlast them.
    std::shared_ptr<Bx3Node> wrapped(node, [](Bx3Node*) {});
    std::atomic_store(&root_, wrapped);
}

void NodeStructure::setRootNode(const std::shared_ptr<Bx3Node>& node)
{
    std::atomic_store(&root_, node);
}

void NodeStructure::resetRootNode()
{
    // A lookup that has already loaded the old root goes on with its own copy; later ones get
    // null.
    std::atomic_store(&root_, std::shared_ptr<Bx3Node>());
}

std::shared_ptr<Bx3Node> NodeStructure::getRootNodePointer() const
{
    return std::atomic_load(&root_);
}

NotificationGeneratorInterface* NodeStructure::getNotifyInterface() const
{
    // Comes from a static of Bx3Node, so it does not depend on which root is set.
    return Bx3Node::getNotificationGenerator();
}

std::shared_ptr<Bx3Node> NodeStructure::getNode(const NodePath& path) const
{
    CursorReset reset{path};
    // A path used before may have its cursor further on, and the walk must begin at the first
    // element.
    path.reset();
    if (path.getElementCount() < 2) {
        return nullptr;
    }
    // Loaded once, so the walk starts from one root even if another is stored meanwhile, and the
    // local copy holds it.
    std::shared_ptr<Bx3Node> top = getRootNodePointer();
    if (!top || path.isRootNode()) {
        return top;
    }
    return top->getNodePointer(path);
}

std::shared_ptr<Property> NodeStructure::getProperty(const NodePath& path, const char* name) const
{
    std::shared_ptr<Bx3Node> node = getNode(path);
    return node ? node->getPropertyPointer(name) : nullptr;
}

std::shared_ptr<Method> NodeStructure::getMethod(const NodePath& path, const char* name) const
{
    std::shared_ptr<Bx3Node> node = getNode(path);
    return node ? node->getMethodPointer(name) : nullptr;
}

Bx3ErrorCodes_t NodeStructure::getManual(ManualType type, const NodePath& path, const char* name,
                                         String& text)
{
    std::shared_ptr<Bx3Node> node = getNode(path);
    return node ? node->getManual(type, name, text) : BX3_NOT_EXISTS;
}

Bx3ErrorCodes_t NodeStructure::getChildNodes(const NodePath& path, ChildNodeNameList* list,
                                             bool includeHidden)
{
    std::shared_ptr<Bx3Node> node = getNode(path);
    return node ? node->getChildNodeList(list, includeHidden) : BX3_NOT_EXISTS;
}

Bx3ErrorCodes_t NodeStructure::getProperty(const NodePath& path, const char* name,
                                           PropertyDescriptorList* list)
{
    // The local pointer keeps the property alive while addProperty runs. When there is none, the
    // list stays as it was.
    std::shared_ptr<Property> property = getProperty(path, name);
    if (!property) {
        return BX3_NOT_EXISTS;
    }
    list->addProperty(property.get());
    return BX3_OK;
}

Bx3ErrorCodes_t NodeStructure::getAll(const NodePath& path, ChildNodeNameList* children,
                                      PropertyDescriptorList* properties, MethodNameList* methods,
                                      bool includeHidden)
{
    std::shared_ptr<Bx3Node> node = getNode(path);
    return node ? node->getAll(children, properties, methods, includeHidden) : BX3_NOT_EXISTS;
}

Bx3ErrorCodes_t NodeStructure::getAllPropertiesAndMethods(const NodePath& path,
                                                          PropertyDescriptorList* properties,
                                                          MethodNameList* methods)
{
    std::shared_ptr<Bx3Node> node = getNode(path);
    return node ? node->getAllPropertiesAndMethods(properties, methods) : BX3_NOT_EXISTS;
}

Bx3ErrorCodes_t NodeStructure::getProperties(const NodePath& path, PropertyDescriptorList* list)
{
    std::shared_ptr<Bx3Node> node = getNode(path);
    return node ? node->getPropertyList(list) : BX3_NOT_EXISTS;
}

Bx3ErrorCodes_t NodeStructure::getMethods(const NodePath& path, MethodNameList* list)
{
    std::shared_ptr<Bx3Node> node = getNode(path);
    return node ? node->getMethodList(list) : BX3_NOT_EXISTS;
}

Bx3ErrorCodes_t NodeStructure::setPropertyValue(const NodePath& path, const char* name, char* value,
                                                unsigned int len)
{
    std::shared_ptr<Bx3Node> node = getNode(path);
    return node ? node->setPropertyValue(name, value, len) : BX3_NOT_EXISTS;
}

Bx3ErrorCodes_t NodeStructure::callMethod(const NodePath& path, const char* name,
                                          const char* arguments, char* result, unsigned int len)
{
    std::shared_ptr<Bx3Node> node = getNode(path);
    return node ? node->callMethod(name, arguments, result, len) : BX3_NOT_EXISTS;
}

Bx3ErrorCodes_t NodeStructure::openNode(const NodePath& path)
{
    return subscribeNode(path, true);
}

Bx3ErrorCodes_t NodeStructure::closeNode(const NodePath& path)
{
    return subscribeNode(path, false);
}

// Expands the path first and acts afterwards, so an error from the expansion comes back before any
// node is opened or closed. A single node's own answer is returned. A "*" path gives BX3_OK once
// the children were listed, even if there are none or one of them refused.
Bx3ErrorCodes_t NodeStructure::subscribeNode(const NodePath& path, bool open)
{
    std::vector<std::shared_ptr<Bx3Node>> nodes;
    const Bx3ErrorCodes_t found = findSubscribedNodes(path, nodes);
    if (found != BX3_OK) {
        return found;
    }
    const unsigned int count = path.getElementCount();
    // The test of count comes first because count - 1 would wrap at 0.
    const bool children = count != 0 && std::strcmp(path.getElement(count - 1), kAllChildren) == 0;
    Bx3ErrorCodes_t result = BX3_OK;
    for (const auto& node : nodes) {
        result = open ? node->openNode() : node->closeNode();
    }
    // The children's answers are not looked at.
    return children ? BX3_OK : result;
}

// Appends to nodes without clearing it. The entries are shared pointers, so the nodes found stay
// valid while the caller works through the list.
Bx3ErrorCodes_t NodeStructure::findSubscribedNodes(const NodePath& path,
                                                   std::vector<std::shared_ptr<Bx3Node>>& nodes)
{
    unsigned int count = path.getElementCount();
    // A path without elements gets "" here, takes the single-node branch and ends as
    // BX3_NOT_EXISTS, because getNode wants two elements.
    const char* last = count != 0 ? path.getElement(count - 1) : "";
    if (std::strcmp(last, kAllChildren) != 0) {
        std::shared_ptr<Bx3Node> node = getNode(path);
        if (!node) {
            return BX3_NOT_EXISTS;
        }
        nodes.push_back(std::move(node));
        return BX3_OK;
    }

    String prefix = path.getPathTo(count - 1);
    NodePath prefixPath(prefix.data());
    if (prefixPath.isRootNode() && count == 3) {
        return BX3_SYNTAX_ERROR;  // "//*"
    }
    if (prefixPath.getElementCount() == 1) {
        // "/*": the prefix is the root's empty name alone.
        String rootPath(prefix);
        rootPath.append('/');
        // Only prefixPath becomes "/", to find the parent. prefix itself stays empty, so that a
        // child c gives "/c" in the loop and not "//c".
        prefixPath.setValue(rootPath.data(), '/');
    }
    std::shared_ptr<Bx3Node> parent = getNode(prefixPath);
    if (!parent) {
        return BX3_NOT_EXISTS;
    }
    ChildNodeNameList children;
    // A link whose target is gone has no children either.
    const Bx3ErrorCodes_t listed = parent->getChildNodeList(&children, false);
    if (listed != BX3_OK) {
        return listed;
    }
    for (unsigned int i = 0; i < children.getElementCount(); ++i) {
        String childText(prefix);
        childText.append('/');
        childText.append(children.getElement(i));
        // The listing holds names, not nodes, so each child is resolved again from the root.
        std::shared_ptr<Bx3Node> child = getNode(NodePath(childText.data()));
        if (child) {  // else gone since the listing
            nodes.push_back(std::move(child));
        }
    }
    return BX3_OK;
}

Bx3ErrorCodes_t NodeStructure::checkPropertyExists(const NodePath& path, const char* name)
{
    return getProperty(path, name) ? BX3_OK : BX3_NOT_EXISTS;
}

Bx3ErrorCodes_t NodeStructure::getNodeManual(const NodePath& path, char* buffer, unsigned int size)
{
    std::shared_ptr<Bx3Node> node = getNode(path);
    if (!node) {
        return BX3_NOT_EXISTS;
    }
    // node is held until the copy is done, as the text may belong to it.
    copyCut(node->getManual(), buffer, size);
    return BX3_OK;
}

Bx3ErrorCodes_t NodeStructure::getPropertyValue(const NodePath& path, const char* name,
                                                char* buffer, unsigned int size)
{
    std::shared_ptr<Property> property = getProperty(path, name);
    // The property itself decides what happens when the buffer is too small: PropertyBinary
    // answers BX3_INTERNAL_ERROR instead of cutting its text.
    return property ? property->writeValueToString(buffer, size) : BX3_NOT_EXISTS;
}

Bx3ErrorCodes_t NodeStructure::getPropertyManual(const NodePath& path, const char* name,
                                                 char* buffer, unsigned int size)
{
    std::shared_ptr<Property> property = getProperty(path, name);
    if (!property) {
        return BX3_NOT_EXISTS;
    }
    copyCut(property->getManual(), buffer, size);
    return BX3_OK;
}

Bx3ErrorCodes_t NodeStructure::getMethodManual(const NodePath& path, const char* name, char* buffer,
                                               unsigned int size)
{
    std::shared_ptr<Method> method = getMethod(path, name);
    if (!method) {
        return BX3_NOT_EXISTS;
    }
    // The text can lie inside the method, as ObjectMethod's private copy does, so method must be
    // held until it is copied.
    copyCut(method->getManual(), buffer, size);
    return BX3_OK;
}

int NodeStructure::getMethodArgumentCount(const NodePath& path, const char* name)
{
    std::shared_ptr<Method> method = getMethod(path, name);
    // 0 is a valid count for a method without arguments, hence -1 for a missing one.
    return method ? static_cast<int>(method->getArgumentCount()) : -1;
}
