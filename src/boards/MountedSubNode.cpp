/*
 * Carries the calls on one node of a board's mounted tree to that board as synchronous commands.
 * Nearly all of them go through forward(), which finds the mount, sends the command and hands the
 * answer lines to a small reader that picks the matching parser call. The mount is held weakly, so
 * a node that outlives it answers BX3_NOT_EXISTS. Properties and methods are made when first asked
 * for and found again through tables with a mutex each. Opening and closing also keep a local
 * count and the mount's record of opened nodes, both under the node lock.
 */
#include "boards/MountedNode.h"

#include "boards/BoardCommand.h"
#include "boards/Bx3CommandSenderInterface.h"
#include "boards/Bx3ResponseParser.h"
#include "boards/VirtualNodeHandler.h"
#include "runtime/LockGuard.h"

#include <cstring>
#include <string>

namespace {

// Cuts the text to what fits and always terminates it: "abcdef" into a buffer of 4 gives "abc".
void copyCut(const char* text, char* buffer, unsigned int size)
{
    // A size of 0 would make size - 1 wrap to a huge length.
    if (buffer == nullptr || size == 0) {
        return;
    }
    // strncpy writes no terminator when the text fills the length, hence the explicit one in the
    // last byte.
    std::strncpy(buffer, text, size - 1);
    buffer[size - 1] = '\0';
}

}  // namespace

using MountedSubNode = MountedNode::MountedSubNode;

MountedSubNode::MountedSubNode(const char* name, std::weak_ptr<MountedNode> owner,
                               const NodePath& remotePath)
    : Bx3Node(name), owner_(std::move(owner)), remotePath_(remotePath)
{}

MountedSubNode::~MountedSubNode()
{
    // The lock fails once the mount itself is going away; there is then no table left to leave.
    std::shared_ptr<MountedNode> owner = owner_.lock();
    if (owner) {
        owner->forget(getName());
    }
}

// Sends one command for this node and waits for the answer. The reader runs only after the command
// came back without an error; in the other cases its code is returned and whatever the reader
// would fill keeps its earlier content. The shared pointer keeps the mount alive until the reader
// is done.
template <typename Read>
Bx3ErrorCodes_t MountedSubNode::forward(BX3OperationType operation, const char* name,
                                        const char* value, Read read)
{
    std::shared_ptr<MountedNode> owner = owner_.lock();
    if (!owner) {
        return BX3_NOT_EXISTS;
    }
    // A copy: the sender moves the cursor of the path it is given.
    NodePath path(remotePath_);
    // A null name or value is sent as an empty text, so callers may pass either.
    std::unique_ptr<BoardCommand> command(
        owner->getSender()->sendCommandSync(operation, &path, String(name != nullptr ? name : ""),
                                            String(value != nullptr ? value : "")));
    if (!command) {
        return BX3_INTERNAL_ERROR;
    }
    // The command's own error goes first: its lines are not parsed then.
    if (command->getErrorCode() != BX3_OK) {
        return command->getErrorCode();
    }
    return read(*owner, command->getResponse());
}

Bx3ErrorCodes_t MountedSubNode::getManual(ManualType type, const char* name, String& text)
{
    BX3OperationType operation;
    switch (type) {
        case MANUAL_NODE:
            // The manual of the board's root comes from the local base class, without asking the
            // board.
            if (std::strcmp(remotePath_.getFullPath().data(), "/") == 0) {
                return Bx3Node::getManual(type, name, text);
            }
            // The path alone names the node, so a name given by the caller is dropped.
            operation = MAN_NODE;
            name = "";
            break;
        case MANUAL_PROPERTY:
            operation = MAN_PROPERTY;
            break;
        case MANUAL_METHOD:
            operation = MAN_METHOD;
            break;
        default:
            return BX3_NOT_EXISTS;
    }
    // The manual is read into a local text first, so the caller's text changes only when parsing
    // succeeded.
    return forward(operation, name, "", [&](MountedNode& owner, const Bx3ResponseLines& lines) {
        String manual;
        Bx3ErrorCodes_t code = owner.getParser()->processManCommand(lines, manual);
        if (code == BX3_OK) {
            text = manual;
        }
        return code;
    });
}

Bx3ErrorCodes_t MountedSubNode::getChildNodeList(ChildNodeNameList* list, bool)
{
    return forward(GET_CHILD_NODES, "", "", [&](MountedNode& owner, const Bx3ResponseLines& lines) {
        Bx3ErrorCodes_t code = owner.getParser()->processGetChildNodesCommand(lines, list);
        // Virtual children are added to the board's own list, and only once that list was read
        // without error.
        if (code == BX3_OK && owner.getVirtualNodeHandler() != nullptr) {
            owner.getVirtualNodeHandler()->getVirtualChildNodes(remotePath_, list);
        }
        return code;
    });
}

Bx3ErrorCodes_t MountedSubNode::getPropertyList(PropertyDescriptorList* list)
{
    return forward(GET_PROPERTIES, "", "", [&](MountedNode& owner, const Bx3ResponseLines& lines) {
        return owner.getParser()->processGetPropsCommand(lines, list);
    });
}

Bx3ErrorCodes_t MountedSubNode::getMethodList(MethodNameList* list)
{
    return forward(GET_METHODS, "", "", [&](MountedNode& owner, const Bx3ResponseLines& lines) {
        return owner.getParser()->processGetMethodsCommand(lines, list);
    });
}

Bx3ErrorCodes_t MountedSubNode::getAll(ChildNodeNameList* childList,
                                       PropertyDescriptorList* propertyList,
                                       MethodNameList* methodList, bool)
{
    return forward(GET_ALL, "", "", [&](MountedNode& owner, const Bx3ResponseLines& lines) {
        return owner.getParser()->processGetAllCommand(lines, childList, propertyList, methodList);
    });
}

Bx3ErrorCodes_t MountedSubNode::getAllPropertiesAndMethods(PropertyDescriptorList* propertyList,
                                                           MethodNameList* methodList)
{
    return forward(GET_PROPERTIES_AND_METHODS, "", "",
                   [&](MountedNode& owner, const Bx3ResponseLines& lines) {
                       return owner.getParser()->processGetAllPropertiesAndMethodsCommand(
                           lines, propertyList, methodList, false);
                   });
}

Bx3ErrorCodes_t MountedSubNode::setPropertyValue(const char* name, char* value, unsigned int len)
{
    // The value buffer serves twice: its text is copied into the command, then the parser gets the
    // same buffer for the board's echo. It must therefore be writable, and len is its whole size,
    // not the length of the text.
    return forward(SET_PROPERTY, name, value,
                   [&](MountedNode& owner, const Bx3ResponseLines& lines) {
                       return owner.getParser()->processSetCommand(lines, value, len);
                   });
}

Bx3ErrorCodes_t MountedSubNode::callMethod(const char* name, const char* arguments, char* result,
                                           unsigned int len)
{
    return forward(
        CALL_METHOD, name, arguments, [&](MountedNode& owner, const Bx3ResponseLines& lines) {
            String method;
            String returned;
            Bx3ErrorCodes_t code = owner.getParser()->processCallCommand(lines, method, returned);
            // A parse error leaves an empty result rather than an old one.
            copyCut(code == BX3_OK ? returned.data() : "", result, len);
            return code;
        });
}

// Asks the board for the value and learns the read-only flag on the way. The text is cleared
// first, so it is empty after a failure of any kind.
Bx3ErrorCodes_t MountedSubNode::getPropertyValueText(MountedProperty* property, std::string& text)
{
    bool readOnly = true;
    text.clear();
    Bx3ErrorCodes_t code =
        forward(GET_PROPERTY, property->getName(), "",
                [&](MountedNode& owner, const Bx3ResponseLines& lines) {
                    String value;
                    Bx3ErrorCodes_t result =
                        owner.getParser()->processGetPropertyCommand(lines, value, &readOnly);
                    if (result == BX3_OK) {
                        text = value.data();
                    }
                    return result;
                });
    if (code == BX3_OK) {
        // The property latches the first flag it is given here, and later calls change nothing.
        // Once latched, the property may answer a GET from its cached value.
        property->setReadOnly(readOnly);
    }
    return code;
}

Bx3ErrorCodes_t MountedSubNode::getPropertyValue(MountedProperty* property, char* buffer,
                                                 unsigned int size)
{
    std::string text;
    Bx3ErrorCodes_t code = getPropertyValueText(property, text);
    // Copied after a failure too: the text is empty then, and so is the caller's buffer.
    copyCut(text.c_str(), buffer, size);
    return code;
}

Bx3ErrorCodes_t MountedSubNode::openNode()
{
    return subscribe(true);
}

Bx3ErrorCodes_t MountedSubNode::closeNode()
{
    return subscribe(false);
}

Bx3ErrorCodes_t MountedSubNode::subscribe(bool open)
{
    // Held across the round trip: the count and the board's state change
    // together.
    LockGuard guard(getNodeLock());
    std::shared_ptr<MountedNode> owner = owner_.lock();
    if (!owner) {
        return BX3_NOT_EXISTS;
    }
    if (getName()[0] == '\0') {
        // The board's root: "MNT" counts its opens as its own.
        // The base count never fails.
        if (open) {
            (void)owner->Bx3Node::openNode();
        } else {
            (void)owner->Bx3Node::closeNode();
        }
    }
    // The count and the mount's record change before the command goes out, so they stand even when
    // the board refuses or cannot be reached. The returned code tells only how the board answered.
    if (open) {
        incrementOpenCount();
        owner->addOpened(std::static_pointer_cast<MountedSubNode>(getSharedPointer()));
    } else {
        decrementOpenCount();
        owner->removeOpened(this);
    }
    return forward(open ? CLIENT_OPEN : CLIENT_CLOSE, "", "",
                   [&](MountedNode& node, const Bx3ResponseLines& lines) {
                       return open ? node.getParser()->processOpenCommand(lines)
                                   : node.getParser()->processCloseCommand(lines);
                   });
}

// Finds the node that the rest of the path leads to, starting from this one. The lookup is handed
// to the mount, which resolves the full remote path instead of walking node by node.
std::shared_ptr<Bx3Node> MountedSubNode::getNodePointer(const NodePath& path)
{
    std::shared_ptr<MountedNode> owner = owner_.lock();
    if (!owner) {
        path.reset();
        return nullptr;
    }
    if (path.isCurrentLastNode()) {
        return getSharedPointer();
    }
    // This node's remote path, extended by the elements behind the cursor.
    std::string key = getName();
    // The element at the cursor is this node, so the loop starts one behind it. With the name
    // "MEDIA" and the elements "AUDIO" and "O1" left, the key becomes "MEDIA/AUDIO/O1" and the
    // path "/MEDIA/AUDIO/O1".
    for (unsigned int i = path.getCurrentDepth() + 1; i < path.getElementCount(); ++i) {
        // The root has an empty name; without this test its keys would begin with a slash.
        if (!key.empty()) {
            key += '/';
        }
        key += path.getElement(i);
    }
    path.reset();
    return owner->resolve(key, ("/" + key).c_str());
}

std::shared_ptr<Property> MountedSubNode::getPropertyPointer(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    // Lookup and creation share one lock, so two clients asking for the same name at once do not
    // make two properties. The property owns a reference to this node while the table holds only a
    // weak one, so neither keeps the other alive in a ring.
    std::lock_guard<std::mutex> guard(propertiesMutex_);
    return findOrMake(properties_, name, [&] {
        return std::make_shared<MountedProperty>(
            name, std::static_pointer_cast<MountedSubNode>(getSharedPointer()));
    });
}

// Called from the property's destructor, when its table entry has expired. Another client may have
// made a new property of that name in the meantime; its entry is live and must stay.
void MountedSubNode::forgetProperty(const std::string& name)
{
    std::lock_guard<std::mutex> guard(propertiesMutex_);
    auto found = properties_.find(name);
    if (found != properties_.end() && found->second.expired()) {
        properties_.erase(found);
    }
}

std::shared_ptr<Method> MountedSubNode::getMethodPointer(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(methodsMutex_);
    return findOrMake(methods_, name, [&] {
        return std::make_shared<MountedMethod>(
            name, std::static_pointer_cast<MountedSubNode>(getSharedPointer()));
    });
}
