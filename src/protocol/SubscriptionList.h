#pragma once

#include "objecttree/NodePath.h"
#include "runtime/ReadWriteLock.h"

#include <list>

class ChildNodeNameList;
class ProtocolClient;

// Which client opened which path. A path may hold "*" elements; a client has
// at most one subscription per exact path.
class SubscriptionList
{
public:
    struct Item
    {
        NodePath path;
        ProtocolClient* client;  // not owned
    };

    void addSubscription(ProtocolClient* client, const char* path);
    void removeSubscription(ProtocolClient* client, const char* path);
    void removeClientSubscriptions(ProtocolClient* client);
    // Every subscription at or below the path (elements compared as they are).
    void removeNodeSubscribers(const char* path);
    void getClientSubscriptions(ProtocolClient* client, ChildNodeNameList& list);
    // Appends each client with a subscription that fits the path, once, in
    // the order of its first subscription.
    void getMatchingClients(const NodePath& path, std::list<ProtocolClient*>& clients);
    // Whether the client holds a subscription that fits the path.
    bool isSubscribed(ProtocolClient* client, const NodePath& path);
    void clear();

private:
    std::list<Item> items;
    ReadWriteLock lock;
};
