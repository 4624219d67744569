#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

// A directed graph from targets to items, neither owned: each target keeps
// its items in the order they were added, and each item knows the targets
// that hold it and how many they are. Targets are found by a linear search,
// in the order they were added; items and targets are compared by identity.
template <typename T, typename I>
class AdjacencyList
{
public:
    using Entry = std::pair<T*, std::vector<I*>>;

    explicit AdjacencyList(std::size_t capacity = 0) { targets_.reserve(capacity); }
    virtual ~AdjacencyList() = default;
    AdjacencyList(const AdjacencyList&) = delete;
    AdjacencyList& operator=(const AdjacencyList&) = delete;

    // False when t already is a target.
    bool addTarget(T* t)
    {
        if (findTarget(t) != nullptr) {
            return false;
        }
        targets_.emplace_back(t, std::vector<I*>());
        return true;
    }

    std::size_t getNumberOfTargets() const { return targets_.size(); }

    // False when t is no target or already holds i.
    bool addItem(T* t, I* i)
    {
        Entry* entry = findTarget(t);
        if (entry == nullptr || contains(entry->second, i)) {
            return false;
        }
        entry->second.push_back(i);
        uint16_t& count = itemCounts_[i];
        ++count;
        std::vector<T*>& holders = targetsOfItem_[i];
        // An item that no target held starts afresh: its reverse list may
        // still name targets that were removed as a whole. (clang-tidy takes
        // the two calls on a dependent type for one.)
        if (count == 1) {  // NOLINT(bugprone-branch-clone)
            holders.assign(1, t);
        } else {
            holders.push_back(t);
        }
        return true;
    }

    // False when t is no target or does not hold i.
    bool removeItem(T* t, I* i)
    {
        Entry* entry = findTarget(t);
        if (entry == nullptr) {
            return false;
        }
        auto found = std::find(entry->second.begin(), entry->second.end(), i);
        if (found == entry->second.end()) {
            return false;
        }
        entry->second.erase(found);
        auto count = itemCounts_.find(i);
        if (count != itemCounts_.end() && count->second > 0) {
            --count->second;
        }
        auto holders = targetsOfItem_.find(i);
        if (holders != targetsOfItem_.end()) {
            auto holder = std::find(holders->second.begin(), holders->second.end(), t);
            if (holder != holders->second.end()) {
                holders->second.erase(holder);
            }
        }
        return true;
    }

    // False when t is no target. Otherwise its items lose t from their counts
    // and their lists of holders, and the entry goes.
    bool removeTarget(T* t)
    {
        auto found = std::find_if(targets_.begin(), targets_.end(),
                                  [t](const Entry& e) { return e.first == t; });
        if (found == targets_.end()) {
            return false;
        }
        for (I* i : found->second) {
            auto count = itemCounts_.find(i);
            if (count != itemCounts_.end() && count->second > 0) {
                --count->second;
            }
            // Also out of the reverse index: t may be deleted next, and a
            // look-up of the item's holders must never hand it out.
            auto holders = targetsOfItem_.find(i);
            if (holders != targetsOfItem_.end()) {
                holders->second.erase(
                    std::remove(holders->second.begin(), holders->second.end(), t),
                    holders->second.end());
            }
        }
        targets_.erase(found);
        return true;
    }

    // 0 for an item never added.
    uint16_t getNumberOfItem(const I* i) const
    {
        auto count = itemCounts_.find(i);
        return count != itemCounts_.end() ? count->second : 0;
    }

protected:
    Entry* findTarget(const T* t) { return find(targets_, t); }
    const Entry* findTarget(const T* t) const { return find(targets_, t); }

    template <typename Targets>
    static auto find(Targets& targets, const T* t) -> decltype(&*targets.begin())
    {
        auto found = std::find_if(targets.begin(), targets.end(),
                                  [t](const Entry& e) { return e.first == t; });
        return found != targets.end() ? &*found : nullptr;
    }

    static bool contains(const std::vector<I*>& items, const I* i)
    {
        return std::find(items.begin(), items.end(), i) != items.end();
    }

    std::vector<Entry> targets_;
    std::unordered_map<const I*, std::vector<T*>> targetsOfItem_;
    std::unordered_map<const I*, uint16_t> itemCounts_;
};
