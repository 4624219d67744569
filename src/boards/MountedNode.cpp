/*
 * Turns paths below this node into shared proxies and feeds the board's property notifications
 * into them. Lookups, local or remote, end in resolve, which keeps one weak entry per remote path,
 * so a proxy lives only while somebody holds it. Opening a node adds a counted strong reference in
 * a second map, and closing takes it back. Each map has its own lock, and strong references are
 * let go outside it where a proxy may end, because an ending proxy calls back into this node.
 */
#include "boards/MountedNode.h"

#include "objecttree/NodeStructure.h"
#include "objecttree/NotificationGeneratorInterface.h"

#include <cstring>
#include <vector>

namespace {

// Elements [from, end) joined by "/", never cut.
std::string joined(const NodePath& path, unsigned int from)
{
    std::string text;
    for (unsigned int i = from; i < path.getElementCount(); ++i) {
        if (i != from) {
            text += '/';
        }
        text += path.getElement(i);
    }
    return text;
}

}  // namespace

MountedNode::MountedNode(const char* name, Bx3CommandSenderInterface* sender,
                         Bx3ResponseParser* parser, Bx3CommandGenerator* generator,
                         VirtualNodeHandler* virtualNodeHandler)
    : Bx3Node(name),
      sender_(sender),
      parser_(parser),
      generator_(generator),
      virtualNodeHandler_(virtualNodeHandler),
      lifetime_(this, [](MountedNode*) {})
{}

// The opened proxies are swapped out under the lock and end when the local map goes out of scope,
// while this node's members still exist.
MountedNode::~MountedNode()
{
    // First, so that proxies ending below find no owner to call back.
    lifetime_.reset();
    std::map<std::string, std::pair<std::shared_ptr<MountedSubNode>, unsigned int>> opened;
    {
        std::lock_guard<std::mutex> guard(openedMutex_);
        opened.swap(opened_);
    }
}

std::shared_ptr<Bx3Node> MountedNode::getNodePointer(const NodePath& path)
{
    // Steps past this node's own element. For "MNT/SYS/HEALTH" the key becomes "SYS/HEALTH" and
    // the remote path "/SYS/HEALTH"; for "MNT" alone both stay empty, which stands for the board's
    // root.
    path.incrementDepth();
    const char* element = path.getCurrentNodeName();
    std::string key;
    std::string remotePath;
    if (element != nullptr && std::strcmp(element, getName()) != 0) {
        const NodePath remotePart = path.getCurrentNodePath();
        key = joined(remotePart, 0);
        remotePath = "/" + key;
    }
    // The position is changed even through a const path, so it is reset before the caller uses the
    // path again; remotePart was taken before that.
    path.reset();
    return resolve(key, remotePath.c_str());
}

std::shared_ptr<Bx3Node> MountedNode::getRemoteNodePointer(const char* remotePath)
{
    // Builds a local path so that both entries share one key: "/SYS" and "SYS" both become
    // "MNT/SYS" on a node named "MNT".
    std::string local = getName();
    if (remotePath == nullptr || remotePath[0] != '/') {
        local += '/';
    }
    if (remotePath != nullptr) {
        local += remotePath;
    }
    return getNodePointer(NodePath(local.c_str()));
}

std::shared_ptr<MountedNode::MountedSubNode> MountedNode::resolve(const std::string& key,
                                                                  const char* remotePath)
{
    // Held across lookup and creation, so two simultaneous requests for one path get the same
    // proxy.
    std::lock_guard<std::mutex> guard(subNodesMutex_);
    // A proxy that has just ended is replaced; its own leaving keeps the
    // new entry (forget).
    return findOrMake(subNodes_, key, [&] {
        auto created =
            std::make_shared<MountedSubNode>(key.c_str(), lifetime_, NodePath(remotePath));
        created->setParent(this);
        return created;
    });
}

void MountedNode::forget(const std::string& key)
{
    std::lock_guard<std::mutex> guard(subNodesMutex_);
    auto found = subNodes_.find(key);
    if (found != subNodes_.end() && found->second.expired()) {
        subNodes_.erase(found);
    }
}

std::size_t MountedNode::getLiveSubNodeCount() const
{
    std::lock_guard<std::mutex> guard(subNodesMutex_);
    std::size_t count = 0;
    // An entry can outlast its proxy until forget runs, so the map's size would count too many.
    for (const auto& entry : subNodes_) {
        count += entry.second.expired() ? 0U : 1U;
    }
    return count;
}

void MountedNode::addOpened(const std::shared_ptr<MountedSubNode>& subNode)
{
    std::lock_guard<std::mutex> guard(openedMutex_);
    // A new entry starts at zero; two opens make 2 and need two closes before the reference is
    // dropped.
    auto& entry = opened_[subNode->getName()];
    entry.first = subNode;
    ++entry.second;
}

void MountedNode::removeOpened(const MountedSubNode* subNode)
{
    // Declared before the guard and therefore destroyed after it, once openedMutex_ is free.
    std::shared_ptr<MountedSubNode> released;
    std::lock_guard<std::mutex> guard(openedMutex_);
    auto found = opened_.find(subNode->getName());
    if (found == opened_.end() || found->second.first.get() != subNode) {
        return;
    }
    if (--found->second.second == 0) {
        // Released after the lock: the proxy may end with it.
        released.swap(found->second.first);
        opened_.erase(found);
    }
}

bool MountedNode::generateNotification(NotificationType type, const String& remotePath,
                                       const String& property, const String& value, bool readOnly)
{
    if (type != NOTIFICATION_CHG && type != NOTIFICATION_NEW && type != NOTIFICATION_DEL) {
        return false;
    }
    std::shared_ptr<MountedSubNode> subNode =
        std::static_pointer_cast<MountedSubNode>(getRemoteNodePointer(remotePath.data()));
    if (!subNode) {
        return true;  // the board is gone; the change has nobody to reach
    }
    std::shared_ptr<MountedProperty> proxy =
        std::static_pointer_cast<MountedProperty>(subNode->getPropertyPointer(property.data()));
    if (!proxy) {
        return true;
    }
    // A change goes out through the proxy itself, and readOnly is ignored because such a line
    // states no flag.
    if (type == NOTIFICATION_CHG) {
        proxy->setValueUpdate(value.data());
        return true;
    }
    // Flag and value are stored before the announcement, so whoever reads the proxy during it
    // finds the new state.
    proxy->adoptReadOnly(readOnly);
    proxy->setValueNoUpdate(value.data());
    NotificationGeneratorInterface* generator = NodeStructure::getInstance()->getNotifyInterface();
    if (generator != nullptr) {
        generator->addPropertyNotification(type, proxy.get());
    }
    return true;
}
