/*
 * Checks a container that keeps insertion order for iteration and a name index for lookup, using
 * shared pointers as items so that ownership can be counted. Lookup and iteration can disagree:
 * when a name is inserted twice, both items are listed but just the first is found.
 */
#include "objecttree/AssociativeArray.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Item
{
    explicit Item(const char* n, int t) : name(n), tag(t) {}
    std::string name;
    int tag;
};

using Array = AssociativeArray<std::shared_ptr<Item> >;

std::vector<int> tagsOf(Array& array)
{
    std::vector<int> tags;
    for (auto& entry : array) {
        tags.push_back(entry.second->tag);
    }
    return tags;
}

}  // namespace

TEST(AssociativeArray, ListsInInsertionOrderAndFindsByName)
{
    auto b = std::make_shared<Item>("b", 1);
    auto a = std::make_shared<Item>("a", 2);
    Array array;
    array.insertItem(b->name.c_str(), b);
    array.insertItem(a->name.c_str(), a);
    EXPECT_EQ((std::vector<int>{1, 2}), tagsOf(array));
    EXPECT_EQ(a, array.findItem("a"));
    EXPECT_EQ(b, array["b"]);
    // A miss gives a default-constructed value, here a null pointer.
    EXPECT_EQ(nullptr, array.findItem("c"));
    EXPECT_FALSE(array.hasItemWithKey("c"));
    EXPECT_EQ(2u, array.size());
}

TEST(AssociativeArray, ASecondItemUnderOneNameIsListedButNotFound)
{
    auto first = std::make_shared<Item>("x", 1);
    auto second = std::make_shared<Item>("x", 2);
    Array array;
    array.insertItem(first->name.c_str(), first);
    array.insertItem(second->name.c_str(), second);
    EXPECT_EQ(first, array.findItem("x"));
    EXPECT_EQ((std::vector<int>{1, 2}), tagsOf(array));

    // Takes out the item the name finds, tag 1. The item with tag 2 stays listed, and the name
    // does not pass on to it.
    array.removeItem("x");
    EXPECT_FALSE(array.hasItemWithKey("x"));
    EXPECT_EQ((std::vector<int>{2}), tagsOf(array));

    array.removeItem("x");  // unknown now: nothing changes
    EXPECT_EQ((std::vector<int>{2}), tagsOf(array));
    array.clear();
    EXPECT_TRUE(array.empty());
}

TEST(AssociativeArray, ReleasesItsItems)
{
    auto item = std::make_shared<Item>("i", 1);
    {
        Array array;
        array.insertItem(item->name.c_str(), item);
        EXPECT_EQ(3, item.use_count());  // map and list entry
    }
    // Destroying the array drops both of its references, leaving the local one.
    EXPECT_EQ(1, item.use_count());
}
