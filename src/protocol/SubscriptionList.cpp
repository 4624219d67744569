#include "protocol/SubscriptionList.h"

#include "objecttree/ChildNodeNameList.h"

#include <algorithm>

void SubscriptionList::addSubscription(ProtocolClient* client, const char* path)
{
    NodePath subscribed(path);
    ReadWriteLock::WriteLockGuard guard(lock);
    for (const Item& item : items) {
        if (item.client == client && item.path == subscribed) {
            return;
        }
    }
    items.push_back(Item{subscribed, client});
}

void SubscriptionList::removeSubscription(ProtocolClient* client, const char* path)
{
    NodePath subscribed(path);
    ReadWriteLock::WriteLockGuard guard(lock);
    items.remove_if(
        [&](const Item& item) { return item.client == client && item.path == subscribed; });
}

void SubscriptionList::removeClientSubscriptions(ProtocolClient* client)
{
    ReadWriteLock::WriteLockGuard guard(lock);
    items.remove_if([client](const Item& item) { return item.client == client; });
}

void SubscriptionList::removeNodeSubscribers(const char* path)
{
    NodePath removed(path);
    ReadWriteLock::WriteLockGuard guard(lock);
    items.remove_if([&](const Item& item) { return removed.isAncestorOf(item.path); });
}

void SubscriptionList::getClientSubscriptions(ProtocolClient* client, ChildNodeNameList& list)
{
    ReadWriteLock::ReadLockGuard guard(lock);
    for (const Item& item : items) {
        if (item.client == client) {
            list.addChildNodeName(item.path.getFullPath().data());
        }
    }
}

void SubscriptionList::getMatchingClients(const NodePath& path, std::list<ProtocolClient*>& clients)
{
    ReadWriteLock::ReadLockGuard guard(lock);
    for (const Item& item : items) {
        // A client that fits twice (/A/B and /A/*) must be listed once: each
        // listed client is handed the notification once, and it is deleted
        // after its last addressee took it.
        if (item.path.testPathFits(path) &&
            std::find(clients.begin(), clients.end(), item.client) == clients.end()) {
            clients.push_back(item.client);
        }
    }
}

bool SubscriptionList::isSubscribed(ProtocolClient* client, const NodePath& path)
{
    ReadWriteLock::ReadLockGuard guard(lock);
    for (const Item& item : items) {
        if (item.client == client && item.path.testPathFits(path)) {
            return true;
        }
    }
    return false;
}

void SubscriptionList::clear()
{
    ReadWriteLock::WriteLockGuard guard(lock);
    items.clear();
}
