#pragma once

#include "objecttree/NotificationGeneratorInterface.h"
#include "protocol/SubscriptionList.h"
#include "runtime/Mutex.h"
#include "runtime/RecursiveMutex.h"

#include <atomic>
#include <list>
#include <map>
#include <utility>
#include <vector>

class ChildNodeNameList;
class MessageCoordinatorInterface;
class NotificationRequest;
class ProtocolClient;
class ProtocolNotification;
class String;

// Turns the tree's changes into notifications for the clients that opened
// the nodes, and queues them with the coordinator. A client that is running
// a request whose command path is the notification's path gets it only after
// its own reply (the hold-back), so that it reads "pw" before its own "CHG".
//
// Lock order: node, property, generatorLock, subscriptionMutex, the list's
// lock; generatorLock before the coordinator's response mutex. Texts are
// written before generatorLock is taken: a new property's value is read
// under its own lock, which a change of that property holds while it waits
// for generatorLock.
class NotificationGenerator : public NotificationGeneratorInterface
{
public:
    static NotificationGenerator* getInstance();

    void setMessageCoordinator(MessageCoordinatorInterface* messageCoordinator)
    {
        coordinator_.store(messageCoordinator);
    }
    MessageCoordinatorInterface* getMessageCoordinator() const { return coordinator_.load(); }
    // Off until the set-up is complete, and around some bulk changes.
    void enableNotifications() { enabled_.store(true); }
    void disableNotifications() { enabled_.store(false); }
    bool areNotificationsEnabled() const { return enabled_.load(); }

    void addPropertyNotification(NotificationType type, Property* property) override;
    void addNodeCreatedNotification(Bx3Node* node) override;
    void addNodeDeletedNotification(Bx3Node* node) override;
    // A new subscription opens the nodes its path names (the node, or its
    // visible children for "path/*"); a repeated one adds nothing. Its end
    // (removeSubscriber, removeClient, removeNode) closes exactly those.
    void addSubscriber(ProtocolClient* client, const char* path) override;
    void removeSubscriber(ProtocolClient* client, const char* path) override;
    // Drops the client's subscriptions and whatever is held back for it.
    void removeClient(ProtocolClient* client) override;
    void removeNode(Bx3Node* node) override;

    // Around one request of the client. The path text must stay unchanged
    // until the matching end: only its address is kept.
    void startCommandExecution(ProtocolClient* client, const String& commandPath);
    void endCommandExecution(ProtocolClient* client, const String& commandPath);
    // Hands everything pending to the coordinator, and what was held back
    // for the client (when not null) after it.
    virtual void sendNotifications(ProtocolClient* client);
    // Notifications wait for the client's reply (the hold-back).
    bool hasHeldBack(ProtocolClient* client);

    void getClientSubscriptions(ProtocolClient* client, ChildNodeNameList& list);
    void printSubscriptions();

    // Back to the state of program start: no subscriptions, nothing held
    // back, disabled, no coordinator. Nothing may be running.
    void reset();

    // The subscriptions of a control system that opens the whole tree and
    // goes leave their memory (and that of its requests) free but with the
    // process: glibc gives back only the top of its heaps by itself.
    static constexpr std::size_t kGiveBackAfterClosedNodes = 1024;

private:
    using Addressees = std::list<ProtocolClient*>;
    using Batch = std::vector<std::pair<ProtocolNotification*, Addressees>>;

    NotificationGenerator() = default;

    void requestNotification(const NotificationRequest& request);
    // Undoes the opens of ended subscriptions; no lock of ours may be held.
    // Once kGiveBackAfterClosedNodes were closed, the coordinator is asked
    // to give the freed memory back.
    void closeAll(SubscriptionList::OpenedNodes opened);
    bool isExecuting(ProtocolClient* client, const String& commandPath) const;

    std::atomic<MessageCoordinatorInterface*> coordinator_{nullptr};
    std::atomic<bool> enabled_{false};
    RecursiveMutex generatorLock_;
    Mutex subscriptionMutex_;
    SubscriptionList subscriptions_;
    // Counts removals of clients, so that a notification whose addressees
    // were looked up before a removal is checked again before hand-over.
    std::atomic<unsigned long> clientRemovals_{0};
    Batch pending_;
    std::map<ProtocolClient*, std::vector<ProtocolNotification*>> heldBack_;
    // heldBack_'s size, written under the generator lock: after every
    // request the processor asks for its client's held-back notices, and
    // nearly always there are none. pending_ needs no such count: it is
    // emptied before the lock is let go.
    std::atomic<std::size_t> heldBackClients_{0};
    // Nodes closed since the coordinator was last asked to give memory back.
    std::atomic<std::size_t> closedSinceGiveBack_{0};
    // Command paths of the requests each client is running; empty paths
    // (anything but a SET) never match a notification and are not kept.
    std::map<ProtocolClient*, std::vector<const String*>> executing_;
};
