#pragma once

#include "objecttree/NodePath.h"
#include "runtime/ReadWriteLock.h"

#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Bx3Node;
class ChildNodeNameList;
class ProtocolClient;

// Which client opened which path. A path may hold "*" elements; a client has
// at most one subscription per exact path.
//
// A change looks up only the subscriptions that can fit its path: those of
// the exact path and those of its parent with "/*" (a "*" anywhere else is
// rare and checked one by one), so its cost does not grow with the
// subscriptions of other paths.
class SubscriptionList
{
public:
    struct Item
    {
        NodePath path;
        ProtocolClient* client;  // not owned
    };
    // The nodes a subscription opened: closed again, exactly once, when the
    // subscription ends. Not owning: a node that is gone needs no closing.
    using OpenedNodes = std::vector<std::weak_ptr<Bx3Node>>;

    // false when the client holds that exact path already (nothing added).
    bool addSubscription(ProtocolClient* client, const char* path,
                         OpenedNodes opened = OpenedNodes());
    bool hasSubscription(ProtocolClient* client, const char* path);
    // Each returns what the removed subscriptions had opened.
    OpenedNodes removeSubscription(ProtocolClient* client, const char* path);
    OpenedNodes removeClientSubscriptions(ProtocolClient* client);
    // Every subscription at or below the path (elements compared as they are).
    OpenedNodes removeNodeSubscribers(const char* path);
    void getClientSubscriptions(ProtocolClient* client, ChildNodeNameList& list);
    // Appends each client with a subscription that fits the path, once, in
    // the order of its first subscription.
    void getMatchingClients(const NodePath& path, std::list<ProtocolClient*>& clients);
    // Whether the client holds a subscription that fits the path.
    bool isSubscribed(ProtocolClient* client, const NodePath& path);
    void clear();

private:
    struct Entry
    {
        Item item;
        // The path's elements joined by "/": equal keys, equal paths.
        std::string key;
        unsigned long sequence;
        OpenedNodes opened;
    };
    using Entries = std::list<Entry>;
    using Bucket = std::vector<Entries::iterator>;

    static std::string keyOf(const NodePath& path, unsigned int elements);
    static bool isWildcard(const char* element);
    // With the lock held: the entries that may fit the path, in order of
    // subscription.
    void collect(const NodePath& path, std::vector<const Entry*>& found) const;
    void addToIndex(Entries::iterator entry);
    // Unlinks the entry from every index and appends what it opened.
    void erase(Entries::iterator entry, OpenedNodes& opened);
    static void take(Bucket& bucket, Entries::iterator entry);

    Entries items_;
    // Paths without "*", by key; "P/*" by the key of P; any other "*".
    std::unordered_map<std::string, Bucket> exact_;
    std::unordered_map<std::string, Bucket> children_;
    Bucket other_;
    std::unordered_map<ProtocolClient*, std::unordered_map<std::string, Entries::iterator>>
        byClient_;
    unsigned long nextSequence_ = 0;
    ReadWriteLock lock_;
};
