/*
 * Finds a board's virtual nodes and rewrites paths that run through them into the real ones.
 * Discovery is a state machine that initVirtualNodes moves on by one step per call, without
 * blocking for an answer: ask for the parents, parse their names, then open and read each parent
 * in turn. The result is kept in parents_, which the lookups and translateVirtualToRealNodePath
 * consult. The mutex guards parents_ and hasVirtualNodes_ and is released before a command is
 * sent.
 */
#include "boards/VirtualNodeHandler.h"

#include "boards/BoardCommand.h"
#include "boards/Bx3CommandSenderInterface.h"
#include "boards/Bx3ResponseParser.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/MethodNameList.h"
#include "objecttree/PropertyDescriptorList.h"

#include <cstring>

namespace {

constexpr unsigned int kFirstParentStep = 2;
constexpr unsigned int kStepsPerParent = 4;

// A command the sender did not make counts as finished with an error.
bool isPending(const std::unique_ptr<BoardCommand>& command)
{
    return command && !command->isFinished();
}

bool succeeded(const std::unique_ptr<BoardCommand>& command)
{
    return command && command->getErrorCode() == BX3_OK;
}

// The elements as one text, so that a path can be rebuilt from pieces.
String joinedFrom(const NodePath& path, unsigned int from)
{
    String text;
    for (unsigned int i = from; i < path.getElementCount(); ++i) {
        if (i != from) {
            text.append('/');
        }
        text.append(path.getElement(i));
    }
    return text;
}

}  // namespace

VirtualNodeHandler::VirtualNodeHandler(Bx3CommandSenderInterface* sender, Bx3ResponseParser* parser)
    : sender_(sender), parser_(parser)
{}

VirtualNodeHandler::~VirtualNodeHandler() = default;

// The caller must hold mutex_ and use the result only while holding it, since the pointer leads
// into parents_, which clearing or a new discovery changes.
const VirtualNodeParent* VirtualNodeHandler::findParent(const NodePath& path) const
{
    for (const VirtualNodeParent& parent : parents_) {
        if (parent.path == path) {
            return &parent;
        }
    }
    return nullptr;
}

bool VirtualNodeHandler::isVirtualChildNode(const NodePath* path, const String& name) const
{
    if (path == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    const VirtualNodeParent* parent = findParent(*path);
    if (parent == nullptr) {
        return false;
    }
    for (const VirtualNode& child : parent->children) {
        if (child.name == name) {
            return true;
        }
    }
    return false;
}

// Only a child found by discovery is redirected; an unknown parent or name changes nothing. Later
// translations use the new real path.
void VirtualNodeHandler::handleVirtualNodeParentChange(const String& parentPath,
                                                       const String& childName, const String& value)
{
    std::lock_guard<std::mutex> guard(mutex_);
    NodePath path(parentPath.data());
    for (VirtualNodeParent& parent : parents_) {
        if (!(parent.path == path)) {
            continue;
        }
        for (VirtualNode& child : parent.children) {
            if (child.name == childName) {
                child.realRemotePath.setValue(value.data(), '/');
                return;
            }
        }
        return;
    }
}

void VirtualNodeHandler::getVirtualChildNodes(const NodePath& path, ChildNodeNameList* list) const
{
    if (list == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    const VirtualNodeParent* parent = findParent(path);
    if (parent == nullptr) {
        return;
    }
    for (const VirtualNode& child : parent->children) {
        list->addChildNodeName(child.name.data());
    }
}

// Unlike 0, which means a known parent without virtual children, -1 means that the path is not a
// known parent.
int VirtualNodeHandler::getNumberOfVirtualChildNodes(const NodePath& path) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    const VirtualNodeParent* parent = findParent(path);
    return parent != nullptr ? static_cast<int>(parent->children.size()) : -1;
}

bool VirtualNodeHandler::hasVirtualNodes() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return hasVirtualNodes_;
}

void VirtualNodeHandler::clearVirtualNodes()
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Back to the first step, so that the next initVirtualNodes call asks the board again.
    step_ = 0;
    parents_.clear();
    hasVirtualNodes_ = false;
}

// Replaces the virtual child's part of the path and keeps the rest. With virtual path "a/b"
// standing for "x/y", the path "a/b/c/d" has 4 elements against 2, so "c/d" is appended and the
// result is "x/y/c/d". A path that matches no child is left untranslated and still returns true;
// false means a null path or a child without a real path.
bool VirtualNodeHandler::translateVirtualToRealNodePath(NodePath* path) const
{
    if (path == nullptr) {
        return false;
    }
    path->reset();
    std::lock_guard<std::mutex> guard(mutex_);
    for (const VirtualNodeParent& parent : parents_) {
        if (!parent.path.isAncestorOf(*path)) {
            continue;
        }
        if (parent.path == *path) {
            return true;
        }
        for (const VirtualNode& child : parent.children) {
            if (!child.virtualPath.isAncestorOf(*path) ||
                child.virtualPath.getFullPath().size() > path->getFullPath().size()) {
                continue;
            }
            // An empty property value leaves one empty element: there is no real node to go to, so
            // the translation fails.
            if (child.realRemotePath.getElementCount() == 1 &&
                child.realRemotePath.isNodeNameEmpty(0)) {
                return false;
            }
            const unsigned int count = child.virtualPath.getElementCount();
            const unsigned int total = path->getElementCount();
            // A path of the child's own length that ends in "*" is left alone; otherwise it would
            // be overwritten with this single child's real path.
            const bool wildcard =
                total == count && std::strcmp(path->getElement(total - 1), "*") == 0;
            if (total < count || wildcard) {
                continue;
            }
            String text = joinedFrom(child.realRemotePath, 0);
            if (total > count) {
                text.append('/');
                text.append(joinedFrom(*path, count).data());
            }
            // The loops go on from here, so the rewritten path is compared with the children and
            // parents still to come, but not with earlier ones.
            path->setValue(text.data(), '/');
        }
    }
    return true;
}

// Meant to be called repeatedly until it returns true, which says that discovery has ended, not
// that it found anything. While an answer is pending the step stays put and the next call checks
// again.
bool VirtualNodeHandler::initVirtualNodes()
{
    if (step_ == 0) {
        queryVirtualNodeParents();
        return false;
    }
    if (step_ == 1) {
        return parseVirtualNodeParents();
    }
    return stepThroughParents();
}

void VirtualNodeHandler::queryVirtualNodeParents()
{
    discoveryCommand_.reset(sender_->sendCommandAsync(GET_VIRTUAL, nullptr, String(), String(),
                                                      ASYNC_CALLBACK_VIRTUAL_NODES));
    step_ = 1;
}

bool VirtualNodeHandler::parseVirtualNodeParents()
{
    if (isPending(discoveryCommand_)) {
        return false;
    }
    bool empty;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // A failed query adds no parents, so after a clear discovery ends with an empty table.
        if (succeeded(discoveryCommand_)) {
            parents_.clear();
            hasVirtualNodes_ = false;
            ChildNodeNameList names;
            // An answer that does not parse names no parents.
            const bool parsed = parser_->processGetvirtualCommand(discoveryCommand_->getResponse(),
                                                                  &names) == BX3_OK;
            for (unsigned int i = 0; parsed && i < names.getElementCount(); ++i) {
                // Set even for an empty name, so hasVirtualNodes can be true while no parent is
                // stored.
                hasVirtualNodes_ = true;
                if (names.getElement(i)[0] != '\0') {
                    parents_.push_back(VirtualNodeParent{NodePath(names.getElement(i)), {}});
                }
            }
        }
        empty = parents_.empty();
    }
    discoveryCommand_.reset();
    if (empty) {
        return true;
    }
    step_ = kFirstParentStep;
    return false;
}

bool VirtualNodeHandler::stepThroughParents()
{
    // Steps from 2 on encode parent and phase. Step 7 gives k = 5: index 1 and phase 1, so the
    // second parent's OPEN is awaited. The phases are send OPEN, await it, send the read, await
    // it.
    const unsigned int k = step_ - kFirstParentStep;
    const std::size_t index = k / kStepsPerParent;
    NodePath path;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (index >= parents_.size()) {
            return true;
        }
        // Copied so that the lock can be dropped before the path is used for sending.
        path = parents_[index].path;
    }
    switch (k % kStepsPerParent) {
        case 0:
            openCommand_.reset(sender_->sendCommandAsync(CPU_OPEN, &path, String(), String(),
                                                         ASYNC_CALLBACK_NONE));
            break;
        case 1:
            if (isPending(openCommand_)) {
                return false;
            }
            // The outcome of the OPEN is not looked at: the properties are read even if it failed.
            openCommand_.reset();
            break;
        case 2:
            readCommand_.reset(sender_->sendCommandAsync(GET_PROPERTIES_AND_METHODS, &path,
                                                         String(), String(), ASYNC_CALLBACK_NONE));
            break;
        default:
            if (isPending(readCommand_)) {
                return false;
            }
            // After a failed read the parent stays in the table without children, and discovery
            // moves on to the next one.
            if (succeeded(readCommand_)) {
                handleVirtualChildren(index);
            }
            readCommand_.reset();
            break;
    }
    ++step_;
    return false;
}

// Must run before readCommand_ is released, as it parses that command's response. Parsing fills
// local lists without the mutex, which is taken only to add the children.
void VirtualNodeHandler::handleVirtualChildren(std::size_t index)
{
    PropertyDescriptorList properties;
    MethodNameList methods;
    if (parser_->processGetAllPropertiesAndMethodsCommand(readCommand_->getResponse(), &properties,
                                                          &methods, true) != BX3_OK) {
        return;  // an answer that does not parse adds no children
    }
    std::lock_guard<std::mutex> guard(mutex_);
    VirtualNodeParent& parent = parents_[index];
    for (unsigned int i = 0; i < properties.getPropertyCount(); ++i) {
        const PropertyDescriptor* descriptor = properties.getPropertyDescriptorByIndex(i);
        if (!descriptor->isVirtual) {
            continue;
        }
        VirtualNode child;
        child.name = String(descriptor->name);
        // For parent "a" and a virtual property "b" with value "x/y", the child gets virtual path
        // "a/b" and real path "x/y".
        String virtualPath = joinedFrom(parent.path, 0);
        virtualPath.append('/');
        virtualPath.append(descriptor->name);
        child.virtualPath.setValue(virtualPath.data(), '/');
        child.realRemotePath.setValue(descriptor->value.c_str(), '/');
        parent.children.push_back(child);
    }
}
