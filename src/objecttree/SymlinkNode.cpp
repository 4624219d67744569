/*
 * Forwards node operations to a shared linked node and lays the mirror's own view on top: local
 * properties are added, and a read-only mirror withholds writes and methods. getNodePointer
 * resolves deeper paths through the linked node and wraps what it finds in a sub-mirror cached by
 * weak pointer. openNode and closeNode make the owner hold that sub-mirror while its open count is
 * above zero. Sub-mirrors reach their owner through one shared OwnerLink, whose mutex guards the
 * owner pointer that the owner's destructor clears. Changes travel the other way, through
 * requestUpdate.
 */
#include "objecttree/SymlinkNode.h"

#include "objecttree/ChildNodeNameList.h"
#include "objecttree/Method.h"
#include "objecttree/MethodNameList.h"
#include "objecttree/NotificationGeneratorInterface.h"
#include "objecttree/Property.h"
#include "objecttree/PropertyDescriptorList.h"
#include "objecttree/SymlinkProperty.h"
#include "runtime/LockGuard.h"

#include <cstring>
#include <string>

namespace {

// What a read-only mirror hands out for a linked property: the property as
// it is, refusing writes, without touching the property's own flag (which
// the linked node's other clients still see).
class ReadOnlyPropertyView : public Property
{
public:
    // The target must not be null: its name is read for the base class, which is initialised
    // before the pointer is moved into target_.
    explicit ReadOnlyPropertyView(std::shared_ptr<Property> target)
        : Property(target->getName()), target_(std::move(target))
    {}

    bool isReadOnly() const override { return true; }
    const char* getManual() const override { return target_->getManual(); }
    // This is the SET direction, text into value, so it is the one refused; writeValueToString
    // hands the value out and passes through.
    [[nodiscard]] Bx3ErrorCodes_t readValueFromString(const char*, unsigned int) override
    {
        return BX3_ACCESS_DENIED;
    }
    [[nodiscard]] Bx3ErrorCodes_t writeValueToString(char* buffer, unsigned int size) override
    {
        return target_->writeValueToString(buffer, size);
    }
    bool filterForbiddenCharacters() const override { return target_->filterForbiddenCharacters(); }
    unsigned int getValueTextSize() override { return target_->getValueTextSize(); }
    [[nodiscard]] Bx3ErrorCodes_t getValueText(std::string& text) override
    {
        return target_->getValueText(text);
    }
    [[nodiscard]] Bx3ErrorCodes_t getNoticeValueText(std::string& text) override
    {
        return target_->getNoticeValueText(text);
    }

private:
    std::shared_ptr<Property> target_;
};

// A node that somebody already shares keeps that owner; only a node that
// nobody owns yet is taken over.
std::shared_ptr<Bx3Node> adopt(Bx3Node* node)
{
    // A null node gives a mirror without a linked node, which most operations answer with
    // BX3_NOT_EXISTS.
    if (node == nullptr) {
        return nullptr;
    }
    // Building a second, independent shared_ptr for an owned node would delete it twice, so an
    // existing owner is looked up first.
    if (std::shared_ptr<Bx3Node> owner = node->weak_from_this().lock()) {
        return owner;
    }
    // From here the node is deleted with its last reference, so it must have been allocated with
    // new. A later adopt of the same pointer finds this owner.
    return std::shared_ptr<Bx3Node>(node);
}

bool sameDescriptorName(const PropertyDescriptor& descriptor, const char* name)
{
    // Descriptor names are cut; compare what the descriptor could hold.
    return std::strncmp(descriptor.name, name, PropertyDescriptor::kNameSize - 1) == 0;
}

}  // namespace

SymlinkNode::SymlinkNode(const char* name, const std::shared_ptr<Bx3Node>& linked)
    : Bx3Node(name), linked_(linked), readOnly_(false)
{
    // The linked node is given this mirror's plain pointer, so the destructor and assignLinkedNode
    // must take it back before the mirror lets go of the node.
    if (linked_) {
        linked_->addSymlink(this);
    }
}

SymlinkNode::SymlinkNode(const char* name, Bx3Node* linked) : SymlinkNode(name, adopt(linked)) {}

SymlinkNode::~SymlinkNode()
{
    if (linked_) {
        linked_->removeSymlink(this);
    }
    // A sub-mirror signs off from its owner. The link's mutex stays held during the call, so the
    // owner cannot clear the pointer and go away in the middle of it.
    if (ownerLink_) {
        std::lock_guard<std::mutex> linkGuard(ownerLink_->mutex);
        if (ownerLink_->owner != nullptr) {
            ownerLink_->owner->forgetSubMirror(this);
        }
    }
    if (selfLink_) {
        {
            // The pointer is cleared before the loop and the mutex released again: a sub-mirror
            // whose last reference ends in the loop runs its own destructor, which locks this same
            // mutex and, finding no owner, leaves the map being iterated alone.
            std::lock_guard<std::mutex> linkGuard(selfLink_->mutex);
            selfLink_->owner = nullptr;
        }
        LockGuard guard(getNodeLock());
        for (auto& entry : subMirrors_) {
            if (std::shared_ptr<SymlinkNode> sub = entry.second.lock()) {
                // Sub-mirrors held elsewhere outlive this node and must not keep it as their
                // parent.
                sub->setParent(nullptr);
            }
        }
    }
}

// Called from the sub-mirror's destructor, when weak pointers to it have already expired. An entry
// that can still be locked therefore belongs to a successor and stays.
void SymlinkNode::forgetSubMirror(SymlinkNode* sub)
{
    LockGuard guard(getNodeLock());
    auto found = subMirrors_.find(String(sub->getName()));
    // A newer sub-mirror may already stand under the same path.
    if (found != subMirrors_.end() && found->second.expired()) {
        subMirrors_.erase(found);
    }
}

// The sub-mirror's name is the path text it was created under, so it serves as key here just as in
// subMirrors_. The hold is a shared pointer; removing it can end the sub-mirror's life, which
// closeNode guards against.
void SymlinkNode::holdOpenSubMirror(SymlinkNode* sub, bool hold)
{
    LockGuard guard(getNodeLock());
    if (hold) {
        openSubMirrors_.insertItem(sub->getName(),
                                   std::static_pointer_cast<SymlinkNode>(sub->getSharedPointer()));
    } else {
        openSubMirrors_.removeItem(sub->getName());
    }
}

// Sub-mirrors have to be owned by a shared_ptr, because getNodePointer caches them weakly and
// closeNode takes a shared pointer to itself.
std::shared_ptr<SymlinkNode> SymlinkNode::createSubSymlinkNode(
    const char* name, const std::shared_ptr<Bx3Node>& linked)
{
    return std::make_shared<SymlinkNode>(name, linked);
}

// Moves the mirror to another target, or to none if linked is null. The mirror's own open count is
// not changed.
void SymlinkNode::assignLinkedNode(const std::shared_ptr<Bx3Node>& linked)
{
    LockGuard guard(getNodeLock());
    bool open = getOpenCount() != 0;
    if (linked_) {
        if (open) {
            // The old target's answer changes nothing: the link leaves it.
            (void)linked_->closeNode();
        }
        // Must come before the assignment: linked_ is the mirror's hold on the old target, which
        // may end there.
        linked_->removeSymlink(this);
    }
    linked_ = linked;
    if (linked_) {
        linked_->addSymlink(this);
        if (open) {
            // The openings move on, whatever the new target answers: the
            // link's own count holds them and gives them back on close.
            (void)linked_->openNode();
        }
    }
}

// Returns a shared copy, so the caller can use the node after the lock is released even if
// assignLinkedNode replaces it meanwhile.
std::shared_ptr<Bx3Node> SymlinkNode::getLinkedNode() const
{
    LockGuard guard(getNodeLock());
    return linked_;
}

void SymlinkNode::setReadOnly(bool readOnly)
{
    LockGuard guard(getNodeLock());
    readOnly_ = readOnly;
}

bool SymlinkNode::isReadOnly() const
{
    LockGuard guard(getNodeLock());
    return readOnly_;
}

// Expects the linked node's descriptors to be in the list already, since a local property is
// skipped when its name is found there. With three linked and two local properties, one of them
// sharing a linked name, the list ends with four. Local entries keep their own read-only flag
// because callers mark the linked ones first.
void SymlinkNode::mergeLocalProperties(PropertyDescriptorList* list)
{
    LockGuard guard(getNodeLock());
    for (auto& entry : properties_) {
        bool hidden = false;
        for (unsigned int i = 0; i < list->getPropertyCount() && !hidden; ++i) {
            hidden = sameDescriptorName(*list->getPropertyDescriptorByIndex(i), entry.first);
        }
        if (!hidden) {
            list->addProperty(entry.second.get());
        }
    }
}

void SymlinkNode::makePropertiesReadOnly(PropertyDescriptorList* list)
{
    for (unsigned int i = 0; i < list->getPropertyCount(); ++i) {
        list->getPropertyDescriptorByIndex(i)->readOnly = true;
    }
}

void SymlinkNode::filterMethods(MethodNameList* list)
{
    list->clear();
}

Bx3ErrorCodes_t SymlinkNode::getManual(ManualType type, const char* name, String& text)
{
    LockGuard guard(getNodeLock());
    return linked_ ? linked_->getManual(type, name, text) : BX3_NOT_EXISTS;
}

Bx3ErrorCodes_t SymlinkNode::getChildNodeList(ChildNodeNameList* list, bool includeHidden)
{
    LockGuard guard(getNodeLock());
    return linked_ ? linked_->getChildNodeList(list, includeHidden) : BX3_NOT_EXISTS;
}

// Local properties are merged even if the linked node reports an error, and that node's result is
// what the caller gets.
Bx3ErrorCodes_t SymlinkNode::getPropertyList(PropertyDescriptorList* list)
{
    LockGuard guard(getNodeLock());
    if (!linked_) {
        return BX3_NOT_EXISTS;
    }
    Bx3ErrorCodes_t result = linked_->getPropertyList(list);
    if (readOnly_) {
        makePropertiesReadOnly(list);
    }
    mergeLocalProperties(list);
    return result;
}

Bx3ErrorCodes_t SymlinkNode::getMethodList(MethodNameList* list)
{
    LockGuard guard(getNodeLock());
    if (!linked_) {
        return BX3_NOT_EXISTS;
    }
    Bx3ErrorCodes_t result = linked_->getMethodList(list);
    if (readOnly_) {
        filterMethods(list);
    }
    return result;
}

// Same sequence as in getPropertyList: fill from the linked node, restrict if read-only, then
// merge. Merging earlier would mark the local properties read-only too.
Bx3ErrorCodes_t SymlinkNode::getAll(ChildNodeNameList* children,
                                    PropertyDescriptorList* propertyList,
                                    MethodNameList* methodList, bool includeHidden)
{
    LockGuard guard(getNodeLock());
    if (!linked_) {
        return BX3_NOT_EXISTS;
    }
    Bx3ErrorCodes_t result = linked_->getAll(children, propertyList, methodList, includeHidden);
    if (readOnly_) {
        makePropertiesReadOnly(propertyList);
        filterMethods(methodList);
    }
    mergeLocalProperties(propertyList);
    return result;
}

Bx3ErrorCodes_t SymlinkNode::getAllPropertiesAndMethods(PropertyDescriptorList* propertyList,
                                                        MethodNameList* methodList)
{
    LockGuard guard(getNodeLock());
    if (!linked_) {
        return BX3_NOT_EXISTS;
    }
    Bx3ErrorCodes_t result = linked_->getAllPropertiesAndMethods(propertyList, methodList);
    if (readOnly_) {
        makePropertiesReadOnly(propertyList);
        filterMethods(methodList);
    }
    mergeLocalProperties(propertyList);
    return result;
}

// The linked property wins over a local one of the same name, matching what the listings show.
// Local properties are returned as they are, even from a read-only mirror.
std::shared_ptr<Property> SymlinkNode::getPropertyPointer(const char* name)
{
    LockGuard guard(getNodeLock());
    std::shared_ptr<Property> found = linked_ ? linked_->getPropertyPointer(name) : nullptr;
    if (!found) {
        return Bx3Node::getPropertyPointer(name);
    }
    // A property that already refuses writes needs no view around it.
    if (readOnly_ && !found->isReadOnly()) {
        return std::make_shared<ReadOnlyPropertyView>(found);
    }
    return found;
}

std::shared_ptr<Method> SymlinkNode::getMethodPointer(const char* name)
{
    LockGuard guard(getNodeLock());
    return linked_ ? linked_->getMethodPointer(name) : nullptr;
}

Bx3ErrorCodes_t SymlinkNode::setPropertyValue(const char* name, char* value, unsigned int len)
{
    // Not under the mirror's lock: a SET through the mirror takes the same
    // locks in the same order as one on the linked node.
    std::shared_ptr<Bx3Node> linked = getLinkedNode();
    // Names unknown to the linked node go to the local properties. This comes before the read-only
    // check, so local properties of a read-only mirror can still be set.
    if (!linked || !linked->getPropertyPointer(name)) {
        return Bx3Node::setPropertyValue(name, value, len);
    }
    if (isReadOnly()) {
        return BX3_ACCESS_DENIED;
    }
    return linked->setPropertyValue(name, value, len);
}

Bx3ErrorCodes_t SymlinkNode::callMethod(const char* name, const char* arguments, char* result,
                                        unsigned int len)
{
    // Checked before the target is looked at, so a read-only mirror answers BX3_ACCESS_DENIED even
    // when it has no linked node.
    if (isReadOnly()) {
        return BX3_ACCESS_DENIED;
    }
    std::shared_ptr<Bx3Node> linked = getLinkedNode();
    return linked ? linked->callMethod(name, arguments, result, len) : BX3_NOT_EXISTS;
}

// Returns this mirror if the path ends here, otherwise one sub-mirror for the whole remaining
// path, not one for each step. Returns null if there is no linked node or it does not know the
// path. The depth of the caller's path is advanced by one step even then.
std::shared_ptr<Bx3Node> SymlinkNode::getNodePointer(const NodePath& path)
{
    if (path.isCurrentLastNode()) {
        return getSharedPointer();
    }
    LockGuard guard(getNodeLock());
    // The depth is mutable: the linked node resolves the path from where
    // this one was asked, not from one step further.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    NodePath below(path);
    path.incrementDepth();
    String key = path.getCurrentPath();
    auto cached = subMirrors_.find(key);
    if (cached != subMirrors_.end()) {
        // While somebody holds the sub-mirror, each request for the same path gets the same
        // object, so its clients share one open count. An expired entry falls through and is
        // replaced below.
        if (std::shared_ptr<SymlinkNode> sub = cached->second.lock()) {
            return sub;
        }
    }
    if (!linked_) {
        return nullptr;
    }
    std::shared_ptr<Bx3Node> found = linked_->getNodePointer(below);
    if (!found) {
        return nullptr;
    }
    std::shared_ptr<SymlinkNode> sub = createSubSymlinkNode(key.data(), found);
    // The link is made with the first sub-mirror and shared by all later ones, so clearing its
    // single owner pointer cuts them all off at once.
    if (!selfLink_) {
        selfLink_ = std::make_shared<OwnerLink>();
        selfLink_->owner = this;
    }
    sub->ownerLink_ = selfLink_;
    sub->setParent(this);
    subMirrors_[key] = sub;
    return sub;
}

// Only the step from 0 to 1 asks the owner for a hold, but each opening is passed to the linked
// node. Opened twice and closed twice, the count runs 1, 2, 1, 0: the hold starts at the first 1
// and ends at 0.
Bx3ErrorCodes_t SymlinkNode::openNode()
{
    LockGuard guard(getNodeLock());
    if (incrementOpenCount() == 1 && ownerLink_) {
        std::lock_guard<std::mutex> linkGuard(ownerLink_->mutex);
        if (ownerLink_->owner != nullptr) {
            ownerLink_->owner->holdOpenSubMirror(this, true);
        }
    }
    return linked_ ? linked_->openNode() : BX3_OK;
}

Bx3ErrorCodes_t SymlinkNode::closeNode()
{
    // The owner's hold may be the last reference to this sub-mirror: it must
    // outlive the lock below.
    std::shared_ptr<Bx3Node> self = ownerLink_ ? getSharedPointer() : nullptr;
    LockGuard guard(getNodeLock());
    // A close without an opening is accepted but not passed on, so the linked node does not lose
    // an opening that came from elsewhere.
    if (getOpenCount() == 0) {
        return BX3_OK;
    }
    if (decrementOpenCount() == 0 && ownerLink_) {
        std::lock_guard<std::mutex> linkGuard(ownerLink_->mutex);
        if (ownerLink_->owner != nullptr) {
            ownerLink_->owner->holdOpenSubMirror(this, false);
        }
    }
    return linked_ ? linked_->closeNode() : BX3_OK;
}

void SymlinkNode::requestUpdate(Property* property)
{
    if (getOpenCount() == 0) {
        return;
    }
    // Reported under the mirror's own path by a stand-in that reads through
    // to the changed property; it lives for this call only.
    SymlinkProperty standIn(property->getName(), property->getSharedPointer());
    standIn.setParent(this);
    {
        // Like every change a node hears of; nobody else knows this lock.
        LockGuard guard(standIn.getLock());
        Bx3Node::requestUpdate(&standIn);
    }
    standIn.setParent(nullptr);
}
