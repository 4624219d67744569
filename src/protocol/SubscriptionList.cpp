/*
 * Stores client subscriptions and finds those that fit a changed path. One list owns the entries
 * in order of subscription; the indexes hold iterators into it, which stay valid while other
 * entries come and go. Adding files an entry by where its "*" stands, matching gathers candidates
 * from those indexes and restores the order, and each removal by client or path unlinks an entry
 * everywhere before freeing it. Public methods take the lock, shared for queries and exclusive for
 * changes; the private helpers take none and rely on their caller. Removed entries' opened nodes
 * go back to the caller, so closing them happens outside the lock.
 */
#include "protocol/SubscriptionList.h"

#include "objecttree/ChildNodeNameList.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

// Joins only the first elements: for A, B, C and a count of 2 the key is "A/B", the parent's key.
// A count of 0 gives an empty key.
std::string SubscriptionList::keyOf(const NodePath& path, unsigned int elements)
{
    std::string key;
    for (unsigned int i = 0; i < elements; ++i) {
        if (i != 0) {
            key += '/';
        }
        key += path.getElement(i);
    }
    return key;
}

bool SubscriptionList::isWildcard(const char* element)
{
    return std::strcmp(element, "*") == 0;
}

void SubscriptionList::addToIndex(Entries::iterator entry)
{
    const NodePath& path = entry->item.path;
    const unsigned int count = path.getElementCount();
    unsigned int stars = 0;
    for (unsigned int i = 0; i < count; ++i) {
        stars += isWildcard(path.getElement(i)) ? 1u : 0u;
    }
    if (stars == 0) {
        exact_[entry->key].push_back(entry);
    } else if (stars == 1 && isWildcard(path.getElement(count - 1))) {
        children_[keyOf(path, count - 1)].push_back(entry);
    } else {
        other_.push_back(entry);
    }
    byClient_[entry->item.client][entry->key] = entry;
}

// An entry that is not in the bucket is no error: erase() tries every index without working out
// which one holds it.
void SubscriptionList::take(Bucket& bucket, Entries::iterator entry)
{
    auto at = std::find(bucket.begin(), bucket.end(), entry);
    if (at != bucket.end()) {
        bucket.erase(at);
    }
}

void SubscriptionList::erase(Entries::iterator entry, OpenedNodes& opened)
{
    const NodePath& path = entry->item.path;
    const unsigned int count = path.getElementCount();
    auto exact = exact_.find(entry->key);
    if (exact != exact_.end()) {
        take(exact->second, entry);
        // Emptied buckets go too, or the maps would keep a key for each path ever subscribed.
        if (exact->second.empty()) {
            exact_.erase(exact);
        }
    }
    // With no elements, count - 1 would wrap around to a huge unsigned number.
    if (count != 0) {
        auto children = children_.find(keyOf(path, count - 1));
        if (children != children_.end()) {
            take(children->second, entry);
            if (children->second.empty()) {
                children_.erase(children);
            }
        }
    }
    take(other_, entry);
    auto client = byClient_.find(entry->item.client);
    if (client != byClient_.end()) {
        client->second.erase(entry->key);
        if (client->second.empty()) {
            byClient_.erase(client);
        }
    }
    opened.insert(opened.end(), entry->opened.begin(), entry->opened.end());
    // Must come last: path refers into this entry, and the steps above still read its key, client
    // and opened nodes.
    items_.erase(entry);
}

bool SubscriptionList::addSubscription(ProtocolClient* client, const char* path, OpenedNodes opened)
{
    NodePath subscribed(path);
    std::string key = keyOf(subscribed, subscribed.getElementCount());
    ReadWriteLock::WriteLockGuard guard(lock_);
    auto known = byClient_.find(client);
    // Check and insertion happen under one write lock, so two calls at once cannot both add the
    // path. On false the nodes passed in are not kept here.
    if (known != byClient_.end() && known->second.count(key) != 0) {
        return false;
    }
    items_.push_back(
        Entry{Item{subscribed, client}, std::move(key), nextSequence_++, std::move(opened)});
    addToIndex(std::prev(items_.end()));
    return true;
}

bool SubscriptionList::hasSubscription(ProtocolClient* client, const char* path)
{
    NodePath subscribed(path);
    const std::string key = keyOf(subscribed, subscribed.getElementCount());
    ReadWriteLock::ReadLockGuard guard(lock_);
    auto known = byClient_.find(client);
    return known != byClient_.end() && known->second.count(key) != 0;
}

SubscriptionList::OpenedNodes SubscriptionList::removeSubscription(ProtocolClient* client,
                                                                   const char* path)
{
    NodePath subscribed(path);
    const std::string key = keyOf(subscribed, subscribed.getElementCount());
    OpenedNodes opened;
    ReadWriteLock::WriteLockGuard guard(lock_);
    auto known = byClient_.find(client);
    if (known != byClient_.end()) {
        auto entry = known->second.find(key);
        if (entry != known->second.end()) {
            // The iterator is passed by value, so it outlives the map element it came from; known
            // and entry must not be used afterwards.
            erase(entry->second, opened);
        }
    }
    return opened;
}

SubscriptionList::OpenedNodes SubscriptionList::removeClientSubscriptions(ProtocolClient* client)
{
    OpenedNodes opened;
    ReadWriteLock::WriteLockGuard guard(lock_);
    auto known = byClient_.find(client);
    if (known == byClient_.end()) {
        return opened;
    }
    // The iterators are copied first because erase() removes elements from the very map being
    // walked, and with the last one the map itself.
    std::vector<Entries::iterator> entries;
    for (auto& entry : known->second) {
        entries.push_back(entry.second);
    }
    for (Entries::iterator entry : entries) {
        erase(entry, opened);
    }
    return opened;
}

SubscriptionList::OpenedNodes SubscriptionList::removeNodeSubscribers(const char* path)
{
    NodePath removed(path);
    OpenedNodes opened;
    ReadWriteLock::WriteLockGuard guard(lock_);
    // The indexes find a path or its parent, not everything below it, so the whole list is walked.
    for (auto entry = items_.begin(); entry != items_.end();) {
        // Taken before the erase, which invalidates only the iterator of the erased entry.
        auto next = std::next(entry);
        if (removed.isAncestorOf(entry->item.path)) {
            erase(entry, opened);
        }
        entry = next;
    }
    return opened;
}

void SubscriptionList::getClientSubscriptions(ProtocolClient* client, ChildNodeNameList& list)
{
    ReadWriteLock::ReadLockGuard guard(lock_);
    // Walking the list instead of the client's own map yields the paths in order of subscription;
    // the hash map has no order.
    for (const Entry& entry : items_) {
        if (entry.item.client == client) {
            list.addChildNodeName(entry.item.path.getFullPath().data());
        }
    }
}

// The pointers found refer into the list, so they are good only while the caller holds the lock.
void SubscriptionList::collect(const NodePath& path, std::vector<const Entry*>& found) const
{
    const unsigned int count = path.getElementCount();
    for (unsigned int i = 0; i < count; ++i) {
        if (isWildcard(path.getElement(i))) {
            // A path with "*" of its own may fit anything: every entry.
            for (const Entry& entry : items_) {
                if (entry.item.path.testPathFits(path)) {
                    found.push_back(&entry);
                }
            }
            // No sort is needed here: the list was walked from front to back and is already in
            // sequence.
            return;
        }
    }
    auto exact = exact_.find(keyOf(path, count));
    if (exact != exact_.end()) {
        for (Entries::iterator entry : exact->second) {
            found.push_back(&*entry);
        }
    }
    if (count != 0) {
        auto children = children_.find(keyOf(path, count - 1));
        if (children != children_.end()) {
            for (Entries::iterator entry : children->second) {
                if (entry->item.path.getElementCount() == count) {
                    found.push_back(&*entry);
                }
            }
        }
    }
    // These have their "*" in places no key covers, so each is tested against the path.
    for (Entries::iterator entry : other_) {
        if (entry->item.path.testPathFits(path)) {
            found.push_back(&*entry);
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Entry* a, const Entry* b) { return a->sequence < b->sequence; });
}

void SubscriptionList::getMatchingClients(const NodePath& path, std::list<ProtocolClient*>& clients)
{
    std::vector<const Entry*> found;
    ReadWriteLock::ReadLockGuard guard(lock_);
    collect(path, found);
    // A client that fits twice (/A/B and /A/*) must be listed once: each
    // listed client is handed the notification once, and it is deleted
    // after its last addressee took it.
    std::unordered_set<ProtocolClient*> listed(clients.begin(), clients.end());
    for (const Entry* entry : found) {
        // The insert succeeds only for a client not seen yet. The set starts with those already in
        // the caller's list, so they are not added again either.
        if (listed.insert(entry->item.client).second) {
            clients.push_back(entry->item.client);
        }
    }
}

bool SubscriptionList::isSubscribed(ProtocolClient* client, const NodePath& path)
{
    std::vector<const Entry*> found;
    ReadWriteLock::ReadLockGuard guard(lock_);
    collect(path, found);
    // The result is computed before the guard is released, while the entries still exist.
    return std::any_of(found.begin(), found.end(),
                       [client](const Entry* entry) { return entry->item.client == client; });
}

void SubscriptionList::clear()
{
    // The indexes hold dangling iterators until the last line; the write lock keeps others from
    // seeing them.
    ReadWriteLock::WriteLockGuard guard(lock_);
    items_.clear();
    exact_.clear();
    children_.clear();
    other_.clear();
    byClient_.clear();
}
