#pragma once

#include <cstring>
#include <list>
#include <map>
#include <utility>

// Items by name: a map for lookups plus a list that keeps insertion order
// for every listing. The name is not copied: it is the item's own name
// buffer, which must stay valid and unchanged while the item is here.
template <typename T>
class AssociativeArray
{
public:
    struct StringCompare
    {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    using Entry = std::pair<const char*, T>;
    using List = std::list<Entry>;
    using iterator = typename List::iterator;
    using const_iterator = typename List::const_iterator;

    AssociativeArray() = default;
    ~AssociativeArray() = default;

    // A second item under a known name is listed, but lookups keep finding
    // the first.
    void insertItem(const char* name, T item)
    {
        map_.emplace(name, item);
        list_.emplace_back(name, std::move(item));
    }

    // Drops the item the map holds for the name from both; a later item of
    // the same name stays listed.
    void removeItem(const char* name)
    {
        auto found = map_.find(name);
        if (found == map_.end()) {
            return;
        }
        for (auto it = list_.begin(); it != list_.end(); ++it) {
            if (it->second == found->second) {
                list_.erase(it);
                break;
            }
        }
        map_.erase(found);
    }

    bool hasItemWithKey(const char* name) const { return map_.find(name) != map_.end(); }

    // An empty item when the name is unknown.
    T findItem(const char* name) const
    {
        auto found = map_.find(name);
        return found != map_.end() ? found->second : T();
    }
    T operator[](const char* name) const { return findItem(name); }

    iterator begin() { return list_.begin(); }
    iterator end() { return list_.end(); }
    const_iterator begin() const { return list_.begin(); }
    const_iterator end() const { return list_.end(); }
    unsigned int size() const { return static_cast<unsigned int>(map_.size()); }
    bool empty() const { return list_.empty(); }
    void clear()
    {
        map_.clear();
        list_.clear();
    }

private:
    std::map<const char*, T, StringCompare> map_;
    List list_;
};
