/*
 * Keeps one node of the object tree: its children, properties and methods by name, its parent and
 * its open count. Requests look an item up under nodeLock_ and then work on the item; several
 * methods call others that take the same lock again, so nodeLock_ must be re-entrant. Changes
 * travel the other way: a property reports to requestUpdate(), which queues a notification while
 * the node is open, repeats the change on the mirrors in symlinks_ and ends in
 * handlePropertyChange(). Children, properties and methods point back to the node with plain
 * pointers, which add, remove and the destructor keep in step.
 */
#include "objecttree/Bx3Node.h"

#include "objecttree/ArgumentList.h"
#include "objecttree/CallerOwned.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/Method.h"
#include "objecttree/MethodNameList.h"
#include "objecttree/Property.h"
#include "objecttree/PropertyDescriptorList.h"
#include "runtime/LockCheck.h"
#include "runtime/LockGuard.h"
#include "runtime/TextFunctions.h"

#include <cstring>
#include <vector>

// One generator serves every node. While it is null, structure and value changes take effect
// without a notification.
NotificationGeneratorInterface* Bx3Node::notificationGenerator = nullptr;
bool Bx3Node::isSetCallAccessDisabledGlobal = false;

namespace {

template <typename T>
bool isSharedOwned(const std::shared_ptr<T>& item)
{
    return item && !isCallerOwned(item);
}

// Null becomes an empty string, so name_ always has a buffer that can serve as a lookup key.
char* copyText(const char* text)
{
    return strdupUsingNew(text != nullptr ? text : "");
}

}  // namespace

Bx3Node::Bx3Node(const char* name)
    : openCount_(0), parent_(nullptr), name_(copyText(name)), manual_(nullptr), hidden_(false)
{}

Bx3Node::~Bx3Node()
{
    // Whatever is still shared with somebody else must not keep a pointer to
    // this node (a later change of such a property would reach freed memory).
    // Entries that only refer to a caller's object are left alone: that
    // object may already be gone with the subclass that held it.
    for (auto& entry : childNodes_) {
        // The ownership test must stay first: the && then skips getParent() on a caller's object
        // that may be gone. The parent comparison spares an item that has since been attached to
        // another node.
        if (isSharedOwned(entry.second) && entry.second->getParent() == this) {
            entry.second->setParent(nullptr);
        }
    }
    for (auto& entry : properties_) {
        if (isSharedOwned(entry.second) && entry.second->getParentNode() == this) {
            entry.second->setParent(nullptr);
        }
    }
    for (auto& entry : methods_) {
        if (isSharedOwned(entry.second) && entry.second->getParentNode() == this) {
            entry.second->setParentNode(nullptr);
        }
    }
}

void Bx3Node::setNotificationGenerator(NotificationGeneratorInterface* generator)
{
    notificationGenerator = generator;
}

NotificationGeneratorInterface* Bx3Node::getNotificationGenerator()
{
    return notificationGenerator;
}

void Bx3Node::setName(const char* name)
{
    // The parent's childNodes_ uses this name buffer as its key without copying it. Replacing the
    // buffer while attached would leave that key dangling, so the call is ignored without an
    // error.
    if (getParent() != nullptr) {
        return;
    }
    name_.reset(copyText(name));
}

NodePath Bx3Node::getPath() const
{
    NodePath path;
    // Sub-mirrors carry the rest of a path in their name.
    path.setValue(getName(), '/');
    // Goes from the leaf to the root: for c below b below a, the path starts as c, then takes b
    // and then a.
    for (Bx3Node* node = getParent(); node != nullptr; node = node->getParent()) {
        path.addParent(node);
    }
    return path;
}

std::shared_ptr<Bx3Node> Bx3Node::getSharedPointer()
{
    // Yields an owning pointer when a shared pointer manages the node. The fallback below does not
    // keep the node alive, so its holder must not outlive the node.
    std::shared_ptr<Bx3Node> self = weak_from_this().lock();
    if (!self) {
        // Owned by something that is not a shared pointer (a member, the
        // stack): a reference that does not own.
        self = std::shared_ptr<Bx3Node>(this, CallerOwned());
    }
    return self;
}

void Bx3Node::setManual(const char* text)
{
    LockGuard guard(nodeLock_);
    manual_.reset(copyText(text));
}

const char* Bx3Node::getManual() const
{
    // The pointer leads into manual_ and is valid only until the next setManual().
    return manual_ ? manual_.get() : "";
}

void Bx3Node::setParent(Bx3Node* parent)
{
    parent_.store(parent);
}

// Structure -----------------------------------------------------------------

void Bx3Node::addChildNode(const std::shared_ptr<Bx3Node>& child)
{
    if (!child) {
        return;
    }
    LockGuard guard(nodeLock_);
    childNodes_.insertItem(child->getName(), child);
    // Set before the notification, which needs the parent to give the child's full path.
    child->setParent(this);
    if (!child->isHidden() && openCount_.load() != 0 && notificationGenerator != nullptr) {
        notificationGenerator->addNodeCreatedNotification(child.get());
    }
}

void Bx3Node::addChild(Bx3Node* child)
{
    if (child == nullptr) {
        return;
    }
    // The CallerOwned deleter marks the child as belonging to the caller: this node does not
    // delete it, and the destructor recognises the mark and does not touch the object.
    addChildNode(std::shared_ptr<Bx3Node>(child, CallerOwned()));
}

void Bx3Node::removeChildNode(const std::shared_ptr<Bx3Node>& child)
{
    if (!child) {
        return;
    }
    LockGuard guard(nodeLock_);
    if (notificationGenerator != nullptr) {
        // Only a visible child of an open node is announced as deleted, but removeNode() runs for
        // hidden children and closed nodes too.
        if (!child->isHidden() && openCount_.load() != 0) {
            notificationGenerator->addNodeDeletedNotification(child.get());
        }
        // While the child is still attached, so that its path is whole.
        notificationGenerator->removeNode(child.get());
    }
    child->setParent(nullptr);
    childNodes_.removeItem(child->getName());
}

void Bx3Node::removeChild(Bx3Node* child)
{
    if (child == nullptr) {
        return;
    }
    // If the child is managed by shared pointers, this one keeps it alive until the removal is
    // finished, even when the tree held the last other reference.
    removeChildNode(child->getSharedPointer());
}

void Bx3Node::removeChildNode(const char* name)
{
    if (name == nullptr) {
        return;
    }
    std::shared_ptr<Bx3Node> child;
    {
        LockGuard guard(nodeLock_);
        // The shared pointer carries the child across the gap between this lock and the one the
        // other overload takes.
        child = childNodes_.findItem(name);
    }
    // A name that names no child changes nothing.
    if (child) {
        removeChildNode(child);
    }
}

void Bx3Node::addProperty(const std::shared_ptr<Property>& property)
{
    if (!property) {
        return;
    }
    LockGuard guard(nodeLock_);
    properties_.insertItem(property->getName(), property);
    property->setParent(this);
    // Properties have no hidden state to test here; the open count alone decides whether NEW is
    // sent.
    if (openCount_.load() != 0 && notificationGenerator != nullptr) {
        notificationGenerator->addPropertyNotification(NOTIFICATION_NEW, property.get());
    }
}

void Bx3Node::addProperty(Property* property)
{
    if (property == nullptr) {
        return;
    }
    addProperty(std::shared_ptr<Property>(property, CallerOwned()));
}

void Bx3Node::removeProperty(const std::shared_ptr<Property>& property)
{
    if (!property) {
        return;
    }
    LockGuard guard(nodeLock_);
    // While the property still has its parent, so the DEL carries its path.
    if (openCount_.load() != 0 && notificationGenerator != nullptr) {
        notificationGenerator->addPropertyNotification(NOTIFICATION_DEL, property.get());
    }
    property->setParent(nullptr);
    properties_.removeItem(property->getName());
}

void Bx3Node::removeProperty(Property* property)
{
    if (property == nullptr) {
        return;
    }
    removeProperty(property->getSharedPointer());
}

void Bx3Node::addMethod(const std::shared_ptr<Method>& method)
{
    if (!method) {
        return;
    }
    LockGuard guard(nodeLock_);
    // Methods come and go without a notification, even on an open node.
    methods_.insertItem(method->getName(), method);
    method->setParentNode(this);
}

void Bx3Node::addMethod(Method* method)
{
    if (method == nullptr) {
        return;
    }
    addMethod(std::shared_ptr<Method>(method, CallerOwned()));
}

void Bx3Node::removeMethod(const std::shared_ptr<Method>& method)
{
    if (!method) {
        return;
    }
    LockGuard guard(nodeLock_);
    methods_.removeItem(method->getName());
    method->setParentNode(nullptr);
}

void Bx3Node::removeMethod(Method* method)
{
    if (method == nullptr) {
        return;
    }
    removeMethod(method->getSharedPointer());
}

void Bx3Node::addSymlink(Bx3Node* node)
{
    LockGuard guard(nodeLock_);
    // nodeLock_ is taken before symlinkLock_, here and in removeSymlink(). Code that needs both
    // must keep this order, or two threads could block each other.
    LockGuard mirrors(symlinkLock_);
    symlinks_.push_back(node);
}

void Bx3Node::removeSymlink(Bx3Node* node)
{
    LockGuard guard(nodeLock_);
    LockGuard mirrors(symlinkLock_);
    // Drops every entry for this mirror, so one call undoes repeated additions. The list holds
    // bare pointers, so a mirror has to be taken out before it is destroyed.
    symlinks_.remove(node);
}

// Changes --------------------------------------------------------------------

void Bx3Node::requestUpdate(Property* property)
{
    // The caller holds the property's lock during the whole fan-out; nodeLock_ is not taken here.
    LockCheck::assertHeld(property->getLock(), "the changed property's lock");
    if (openCount_.load() != 0 && notificationGenerator != nullptr) {
        notificationGenerator->addPropertyNotification(NOTIFICATION_CHG, property);
    }
    {
        // Held across the calls so that a mirror cannot be destroyed while
        // it repeats the change.
        LockGuard mirrors(symlinkLock_);
        // The mirrors are called even when this node's open count is 0, since a client may have
        // opened only the mirror.
        for (Bx3Node* mirror : symlinks_) {
            mirror->requestUpdate(property);
        }
    }
    // Runs after symlinkLock_ is released, and also for a closed node. It does nothing in this
    // class.
    handlePropertyChange(property);
}

void Bx3Node::handlePropertyChange(Property*) {}

// Listings -------------------------------------------------------------------

Bx3ErrorCodes_t Bx3Node::getChildNodeList(ChildNodeNameList* list, bool includeHidden)
{
    if (list == nullptr) {
        return BX3_INTERNAL_ERROR;
    }
    LockGuard guard(nodeLock_);
    for (auto& entry : childNodes_) {
        if (includeHidden || !entry.second->isHidden()) {
            list->addChildNode(entry.second.get());
        }
    }
    return BX3_OK;
}

Bx3ErrorCodes_t Bx3Node::getPropertyList(PropertyDescriptorList* list)
{
    if (list == nullptr) {
        return BX3_INTERNAL_ERROR;
    }
    LockGuard guard(nodeLock_);
    for (auto& entry : properties_) {
        list->addProperty(entry.second.get());
    }
    return BX3_OK;
}

Bx3ErrorCodes_t Bx3Node::getMethodList(MethodNameList* list)
{
    if (list == nullptr) {
        return BX3_INTERNAL_ERROR;
    }
    LockGuard guard(nodeLock_);
    for (auto& entry : methods_) {
        // The key is the method's own name buffer. Names come in the order of insertion, and a
        // second method under a known name is listed as well.
        list->pushBackElement(entry.first);
    }
    return BX3_OK;
}

Bx3ErrorCodes_t Bx3Node::getAll(ChildNodeNameList* children, PropertyDescriptorList* propertyList,
                                MethodNameList* methodList, bool includeHidden)
{
    // Each listing locks for itself, so another thread may change the node between them. A failure
    // leaves the lists before it filled.
    Bx3ErrorCodes_t result = getChildNodeList(children, includeHidden);
    if (result != BX3_OK) {
        return result;
    }
    result = getPropertyList(propertyList);
    if (result != BX3_OK) {
        return result;
    }
    return getMethodList(methodList);
}

Bx3ErrorCodes_t Bx3Node::getAllPropertiesAndMethods(PropertyDescriptorList* propertyList,
                                                    MethodNameList* methodList)
{
    // Held across both listings so that they describe the same moment; each of them takes the lock
    // once more on this thread.
    LockGuard guard(nodeLock_);
    Bx3ErrorCodes_t result = getPropertyList(propertyList);
    if (result != BX3_OK) {
        return result;
    }
    return getMethodList(methodList);
}

// Lookups --------------------------------------------------------------------

Bx3Node* Bx3Node::getNode(const NodePath* path)
{
    if (path == nullptr) {
        return nullptr;
    }
    // The temporary shared pointer ends here, so the result stays valid only as long as something
    // else keeps the node.
    return getNodePointer(*path).get();
}

std::shared_ptr<Bx3Node> Bx3Node::getNodePointer(const NodePath& path)
{
    // The path carries its own cursor, which must stand on this node at the call; this node's name
    // is not compared. For a/b/c called on a, the cursor moves to b, child b moves it to c, and c
    // finds itself last and returns itself.
    if (path.isCurrentLastNode()) {
        return getSharedPointer();
    }
    path.incrementDepth();
    std::shared_ptr<Bx3Node> child;
    const char* name = path.getCurrentNodeName();
    if (name != nullptr) {
        child = getChildNode(name);
    }
    // The child takes over the rest of the walk (a symlink node walks its
    // linked node); this node's lock is not held meanwhile.
    std::shared_ptr<Bx3Node> result = child ? child->getNodePointer(path) : nullptr;
    // Rewinds the cursor after a hit or a miss, so the same path can be walked again.
    path.reset();
    return result;
}

std::shared_ptr<Bx3Node> Bx3Node::getChildNode(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    LockGuard guard(nodeLock_);
    // The copy is made under the lock; for a shared child it keeps the object alive even if
    // another thread removes it right after.
    return childNodes_.findItem(name);
}

Property* Bx3Node::getProperty(const char* name)
{
    return getPropertyPointer(name).get();
}

std::shared_ptr<Property> Bx3Node::getPropertyPointer(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    LockGuard guard(nodeLock_);
    return properties_.findItem(name);
}

Method* Bx3Node::getMethod(const char* name)
{
    return getMethodPointer(name).get();
}

std::shared_ptr<Method> Bx3Node::getMethodPointer(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    LockGuard guard(nodeLock_);
    return methods_.findItem(name);
}

// Requests -------------------------------------------------------------------

Bx3ErrorCodes_t Bx3Node::setPropertyValue(const char* name, char* value, unsigned int len)
{
    // Held until the echo is written, so the property cannot be removed from this node in between.
    // The order of the checks decides the answer: an empty value for a read-only property gives
    // BX3_ACCESS_DENIED, not BX3_INVALID_VALUE.
    LockGuard guard(nodeLock_);
    if (isSetCallAccessDisabled()) {
        return BX3_NODE_DISABLED;
    }
    std::shared_ptr<Property> property = getPropertyPointer(name);
    if (!property) {
        return BX3_NOT_EXISTS;
    }
    if (property->isReadOnly()) {
        return BX3_ACCESS_DENIED;
    }
    if (value == nullptr || len == 0) {
        return BX3_INVALID_VALUE;
    }
    // value is both input and output: the new text is read from it here and then overwritten by
    // the echo, with len as the limit for both. An error from the echo comes after the property
    // has accepted the value.
    Bx3ErrorCodes_t result = property->readValueFromString(value, len);
    if (result != BX3_OK) {
        return result;
    }
    // The echo is bounded by the caller's buffer, not by a fixed size: a
    // long value (binary data) comes back whole when the caller has room.
    return property->writeValueToString(value, len);
}

Bx3ErrorCodes_t Bx3Node::callMethod(const char* name, const char* arguments, char* result,
                                    unsigned int len)
{
    // Stays locked while the method runs, so other threads that need this lock wait for its end.
    // The method itself may use this node again on the same thread.
    LockGuard guard(nodeLock_);
    if (isSetCallAccessDisabled()) {
        return BX3_NODE_DISABLED;
    }
    std::shared_ptr<Method> method = getMethodPointer(name);
    if (!method) {
        return BX3_NOT_EXISTS;
    }
    ArgumentList list;
    Bx3ErrorCodes_t split = ArgumentList::splitMethodArguments(method.get(), arguments, &list);
    if (split != BX3_OK) {
        return split;
    }
    // The list started empty, so a successful split gives exactly the method's count: "4,7" for
    // two arguments becomes "4" and "7". This holds the rule once more before the method relies on
    // it.
    if (method->getArgumentCount() != list.getElementCount()) {
        return BX3_ILLEGAL_PARAMETER_COUNT;
    }
    return method->call(&list, result, len);
}

Bx3ErrorCodes_t Bx3Node::getManual(ManualType type, const char* name, String& text)
{
    // The manual is copied into text under the lock, so the caller's copy survives a later
    // setManual(). On an error text is left as it was.
    LockGuard guard(nodeLock_);
    switch (type) {
        case MANUAL_NODE:
            text = String(getManual());
            return BX3_OK;
        case MANUAL_PROPERTY: {
            std::shared_ptr<Property> property = getPropertyPointer(name);
            if (!property) {
                return BX3_NOT_EXISTS;
            }
            text = String(property->getManual());
            return BX3_OK;
        }
        case MANUAL_METHOD: {
            std::shared_ptr<Method> method = getMethodPointer(name);
            if (!method) {
                return BX3_NOT_EXISTS;
            }
            text = String(method->getManual());
            return BX3_OK;
        }
    }
    // Reached only by a type value outside the three cases.
    return BX3_INTERNAL_ERROR;
}

Bx3ErrorCodes_t Bx3Node::openNode()
{
    LockGuard guard(nodeLock_);
    // Only the step from 0 to 1 informs the properties. After two opens and one close the count is
    // 1, and they have heard of one opening and no closing.
    if (openCount_.fetch_add(1) + 1 == 1) {
        for (auto& entry : properties_) {
            entry.second->handleParentOpened();
        }
    }
    return BX3_OK;
}

Bx3ErrorCodes_t Bx3Node::closeNode()
{
    LockGuard guard(nodeLock_);
    // A close without an open is accepted and changes nothing. Without this test the unsigned
    // count would wrap to its maximum and the node would look open.
    if (openCount_.load() == 0) {
        return BX3_OK;
    }
    if (openCount_.fetch_sub(1) - 1 == 0) {
        for (auto& entry : properties_) {
            entry.second->handleParentClosed();
        }
    }
    return BX3_OK;
}

unsigned int Bx3Node::incrementOpenCount()
{
    LockGuard guard(nodeLock_);
    // Unlike openNode(), this does not call handleParentOpened(). It returns the new count, so 1
    // tells the caller that this was the first open.
    return openCount_.fetch_add(1) + 1;
}

unsigned int Bx3Node::decrementOpenCount()
{
    LockGuard guard(nodeLock_);
    unsigned int count = openCount_.load();
    // Stops at 0 instead of wrapping. A result of 0 therefore means either the last close or a
    // count that was already 0; the properties are not informed in either case.
    if (count != 0) {
        openCount_.store(--count);
    }
    return count;
}

bool Bx3Node::isSetCallAccessDisabled()
{
    // One flag for the whole process: while it is set, setPropertyValue() and callMethod() here
    // answer BX3_NODE_DISABLED before they look up the name. Listings and lookups do not ask it.
    return isSetCallAccessDisabledGlobal;
}
