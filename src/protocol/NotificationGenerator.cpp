#include "protocol/NotificationGenerator.h"

#include "objecttree/Bx3Node.h"
#include "objecttree/NodeStructure.h"
#include "objecttree/Property.h"
#include "protocol/MessageCoordinatorInterface.h"
#include "protocol/NotificationRequest.h"
#include "protocol/ProtocolClient.h"
#include "protocol/ProtocolNotification.h"
#include "runtime/LockGuard.h"
#include "runtime/String.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {
// The tree reports to the generator from the moment the first node exists.
const bool installed = [] {
    Bx3Node::setNotificationGenerator(NotificationGenerator::getInstance());
    return true;
}();

// The path whose subscribers hear of a created or deleted node: its parent's.
NodePath parentPath(const NodePath& path)
{
    const unsigned int count = path.getElementCount();
    if (count <= 2) {
        return NodePath("/");
    }
    return NodePath(path.getPathTo(count - 1).data());
}
}  // namespace

NotificationGenerator* NotificationGenerator::getInstance()
{
    static NotificationGenerator instance;
    (void)installed;  // only read so that the installation is kept
    return &instance;
}

void NotificationGenerator::addPropertyNotification(NotificationType type, Property* property)
{
    if (property == nullptr) {
        return;
    }
    requestNotification(NotificationRequest(type, property));
}

void NotificationGenerator::addNodeCreatedNotification(Bx3Node* node)
{
    if (node == nullptr) {
        return;
    }
    requestNotification(NotificationRequest(NOTIFICATION_NEW, node));
}

void NotificationGenerator::addNodeDeletedNotification(Bx3Node* node)
{
    if (node == nullptr) {
        return;
    }
    requestNotification(NotificationRequest(NOTIFICATION_DEL, node));
}

void NotificationGenerator::requestNotification(const NotificationRequest& request)
{
    if (!enabled_.load()) {
        return;
    }
    const unsigned long removalsBefore = clientRemovals_.load();
    const NodePath nodePath = request.getNodePath();
    const bool reportedToParent =
        request.getType() != NOTIFICATION_CHG && !request.isPropertyNotification();
    const NodePath subscribedPath = reportedToParent ? parentPath(nodePath) : nodePath;

    // The clients are asked for their writer while the subscription lock
    // keeps them from being removed (and destroyed) under the question.
    struct Writer
    {
        ProtocolType type;
        ProtocolPersonality::NotificationTextGenerator write;
        Addressees addressees;
    };
    std::vector<Writer> writers;
    {
        LockGuard guard(subscriptionMutex_);
        Addressees matching;
        subscriptions_.getMatchingClients(subscribedPath, matching);
        for (ProtocolClient* client : matching) {
            ProtocolPersonality::NotificationTextGenerator write =
                client->getNotificationGenerator();
            if (write == nullptr) {
                continue;
            }
            const ProtocolType type = client->getProtocolType();
            auto found = std::find_if(writers.begin(), writers.end(), [&](const Writer& w) {
                return w.type == type && w.write == write;
            });
            if (found == writers.end()) {
                writers.push_back(Writer{type, write, Addressees()});
                found = writers.end() - 1;
            }
            found->addressees.push_back(client);
        }
    }
    if (writers.empty()) {
        return;
    }
    // By protocol: each protocol's clients get their copy in a fixed order.
    std::sort(writers.begin(), writers.end(),
              [](const Writer& a, const Writer& b) { return a.type < b.type; });

    const String fullPath = nodePath.getFullPath();
    String commandPath(fullPath);
    if (request.isPropertyNotification()) {
        commandPath.append('.');
        commandPath.append(request.getPropertyName());
    }

    Batch batch;
    for (Writer& writer : writers) {
        ProtocolNotification* notification = new ProtocolNotification(fullPath.data());
        writer.write(&request, notification);
        notification->setCommandPath(commandPath.data());
        notification->setProtocolType(writer.type);
        batch.emplace_back(notification, std::move(writer.addressees));
    }

    LockGuard guard(generatorLock_);
    if (clientRemovals_.load() != removalsBefore) {
        // A client looked up above may be gone, and its address taken by a
        // new client that never opened this node.
        LockGuard subscriptionGuard(subscriptionMutex_);
        for (auto& entry : batch) {
            entry.second.remove_if([&](ProtocolClient* client) {
                return !subscriptions_.isSubscribed(client, subscribedPath);
            });
        }
    }
    for (auto& entry : batch) {
        if (entry.second.empty()) {
            delete entry.first;
            continue;
        }
        entry.first->addRemainingSubscribers(entry.second);
        entry.first->setReadyForClient();
        pending_.push_back(std::move(entry));
    }
    sendNotifications(nullptr);
}

bool NotificationGenerator::isExecuting(ProtocolClient* client, const String& commandPath) const
{
    auto found = executing_.find(client);
    if (found == executing_.end()) {
        return false;
    }
    for (const String* path : found->second) {
        if (*path == commandPath) {
            return true;
        }
    }
    return false;
}

void NotificationGenerator::sendNotifications(ProtocolClient* client)
{
    // Nothing held back for anybody, and nothing pending outside a holder
    // of the lock: only the thread that raised a notification hands it
    // over, which it does before it lets the lock go.
    if (client != nullptr && heldBackClients_.load() == 0) {
        return;
    }
    LockGuard guard(generatorLock_);
    MessageCoordinatorInterface* target = coordinator_.load();
    for (auto& entry : pending_) {
        ProtocolNotification* notification = entry.first;
        // The path is read before each hand-over: once the last addressee
        // has it, the coordinator may delete the notification.
        for (ProtocolClient* subscriber : entry.second) {
            if (isExecuting(subscriber, notification->getCommandPath())) {
                heldBack_[subscriber].push_back(notification);
                heldBackClients_.store(heldBack_.size());
            } else if (target != nullptr) {
                target->addResponse(subscriber, notification);
            } else {
                notification->setHandledByClient(subscriber);
                if (notification->isDeletable()) {
                    delete notification;
                }
            }
        }
    }
    pending_.clear();

    if (client == nullptr) {
        return;
    }
    auto held = heldBack_.find(client);
    if (held == heldBack_.end()) {
        return;
    }
    std::vector<ProtocolNotification*> release;
    release.swap(held->second);
    heldBack_.erase(held);
    heldBackClients_.store(heldBack_.size());
    for (ProtocolNotification* notification : release) {
        if (target != nullptr) {
            target->addResponse(client, notification);
        } else {
            notification->setHandledByClient(client);
            if (notification->isDeletable()) {
                delete notification;
            }
        }
    }
}

bool NotificationGenerator::hasHeldBack(ProtocolClient* client)
{
    if (heldBackClients_.load() == 0) {
        return false;
    }
    LockGuard guard(generatorLock_);
    auto held = heldBack_.find(client);
    return held != heldBack_.end() && !held->second.empty();
}

void NotificationGenerator::startCommandExecution(ProtocolClient* client, const String& commandPath)
{
    if (commandPath.size() == 0) {
        return;
    }
    LockGuard guard(generatorLock_);
    executing_[client].push_back(&commandPath);
}

void NotificationGenerator::endCommandExecution(ProtocolClient* client, const String& commandPath)
{
    if (commandPath.size() == 0) {
        return;
    }
    LockGuard guard(generatorLock_);
    auto found = executing_.find(client);
    if (found == executing_.end()) {
        return;
    }
    auto& paths = found->second;
    auto at = std::find(paths.begin(), paths.end(), &commandPath);
    if (at != paths.end()) {
        paths.erase(at);
    }
}

void NotificationGenerator::addSubscriber(ProtocolClient* client, const char* path)
{
    {
        LockGuard guard(generatorLock_);
        LockGuard subscriptionGuard(subscriptionMutex_);
        if (subscriptions_.hasSubscription(client, path)) {
            return;  // the count it added once is enough
        }
    }
    // Opened without any lock of ours: a node's lock comes before them.
    std::vector<std::shared_ptr<Bx3Node>> nodes;
    // A path that finds nothing leaves the list empty: nothing to open.
    (void)NodeStructure::getInstance()->findSubscribedNodes(NodePath(path), nodes);
    SubscriptionList::OpenedNodes opened;
    for (const auto& node : nodes) {
        // The client has had the open's answer; this hold counts either way
        // and closeAll gives it back.
        (void)node->openNode();
        opened.push_back(node);
    }
    bool added = false;
    {
        LockGuard guard(generatorLock_);
        LockGuard subscriptionGuard(subscriptionMutex_);
        added = subscriptions_.addSubscription(client, path, opened);
    }
    if (!added) {
        closeAll(std::move(opened));
    }
}

void NotificationGenerator::removeSubscriber(ProtocolClient* client, const char* path)
{
    SubscriptionList::OpenedNodes opened;
    {
        LockGuard guard(generatorLock_);
        LockGuard subscriptionGuard(subscriptionMutex_);
        opened = subscriptions_.removeSubscription(client, path);
    }
    closeAll(std::move(opened));
}

void NotificationGenerator::closeAll(SubscriptionList::OpenedNodes opened)
{
    const std::size_t count = opened.size();
    for (const auto& weak : opened) {
        if (std::shared_ptr<Bx3Node> node = weak.lock()) {
            // The hold goes whatever a mounted board answers.
            (void)node->closeNode();
        }
    }
    SubscriptionList::OpenedNodes().swap(opened);
    if (count == 0 || closedSinceGiveBack_.fetch_add(count) + count < kGiveBackAfterClosedNodes) {
        return;
    }
    closedSinceGiveBack_.store(0);
    if (MessageCoordinatorInterface* coordinator = coordinator_.load()) {
        coordinator->giveMemoryBack();
    }
}

void NotificationGenerator::removeClient(ProtocolClient* client)
{
    // The subscription lock keeps a running look-up from asking a client that
    // is about to be destroyed; the count makes a look-up that began before
    // check its addressees again before it hands anything over.
    SubscriptionList::OpenedNodes opened;
    {
        LockGuard guard(generatorLock_);
        {
            LockGuard subscriptionGuard(subscriptionMutex_);
            opened = subscriptions_.removeClientSubscriptions(client);
            ++clientRemovals_;
        }
        executing_.erase(client);
        // What was held back goes the usual way: written while the client is
        // still active, else dropped by the coordinator.
        sendNotifications(client);
    }
    // The last subscriber leaving a node closes it.
    closeAll(std::move(opened));
}

void NotificationGenerator::removeNode(Bx3Node* node)
{
    if (node == nullptr) {
        return;
    }
    closeAll(subscriptions_.removeNodeSubscribers(node->getPath().getFullPath().data()));
}

void NotificationGenerator::getClientSubscriptions(ProtocolClient* client, ChildNodeNameList& list)
{
    LockGuard guard(subscriptionMutex_);
    subscriptions_.getClientSubscriptions(client, list);
}

void NotificationGenerator::printSubscriptions()
{
    std::printf("\n\n  Active subscriptions:\n\n\n");
    std::fflush(stdout);
}

void NotificationGenerator::reset()
{
    LockGuard guard(generatorLock_);
    subscriptions_.clear();
    for (auto& entry : heldBack_) {
        for (ProtocolNotification* notification : entry.second) {
            notification->setHandledByClient(entry.first);
            if (notification->isDeletable()) {
                delete notification;
            }
        }
    }
    heldBack_.clear();
    heldBackClients_.store(0);
    executing_.clear();
    pending_.clear();
    enabled_.store(false);
    coordinator_.store(nullptr);
    clientRemovals_.store(0);
}
