#include "objecttree/StringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> elementsOf(const StringList& list)
{
    std::vector<std::string> out;
    for (unsigned int i = 0; i < list.getElementCount(); ++i) {
        out.push_back(list.getElement(i));
    }
    return out;
}

using Texts = std::vector<std::string>;

}  // namespace

TEST(StringList, SplitsAtEverySeparatorKeepingEmptyPieces)
{
    struct Case
    {
        const char* text;
        Texts pieces;
    };
    const Case cases[] = {
        {"", {""}},           {"a", {"a"}},      {",", {"", ""}},
        {",,", {"", "", ""}}, {"a,", {"a", ""}}, {"a,,b", {"a", "", "b"}},
        {"*,b", {"*", "b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.pieces, elementsOf(StringList(c.text, ','))) << c.text;
    }
}

TEST(StringList, IndexOutOfRangeGivesNull)
{
    StringList list("a,b", ',');
    EXPECT_STREQ("b", list.getElement(1));
    EXPECT_EQ(nullptr, list.getElement(2));
    EXPECT_EQ(nullptr, StringList().getElement(0));
}

TEST(StringList, InsertFrontCopiesARangeOrNothing)
{
    StringList other("a,b,d", ',');
    StringList list;
    list.pushBackElement("x");
    list.insertFront(other, 1, 2);
    EXPECT_EQ((Texts{"b", "d", "x"}), elementsOf(list));

    list.insertFront(other, 2, 2);  // other has only 3 elements
    EXPECT_EQ((Texts{"b", "d", "x"}), elementsOf(list));
}

TEST(StringList, RemovingMoreThanThereIsRemovesNothing)
{
    StringList list("a,b,c", ',');
    list.removeFromBack(4);
    list.removeFromFront(4);
    EXPECT_EQ(3u, list.getElementCount());
    list.removeFromBack(2);
    EXPECT_EQ((Texts{"a"}), elementsOf(list));
    list.removeFromFront(1);
    EXPECT_EQ(0u, list.getElementCount());
    list.popBackElement();  // empty: nothing happens
    list.popFrontElement();
    EXPECT_EQ(0u, list.getElementCount());
}

TEST(StringList, CopiesAreIndependent)
{
    StringList original("a,b", ',');
    StringList copy(original);
    StringList assigned;
    assigned.pushBackElement("z");
    assigned = original;
    original.popBackElement();
    EXPECT_EQ((Texts{"a", "b"}), elementsOf(copy));
    EXPECT_EQ((Texts{"a", "b"}), elementsOf(assigned));
    EXPECT_TRUE(copy == assigned);
    EXPECT_FALSE(copy == original);

    const StringList& itself = assigned;
    assigned = itself;
    EXPECT_EQ((Texts{"a", "b"}), elementsOf(assigned));
    assigned.append(assigned);
    EXPECT_EQ((Texts{"a", "b", "a", "b"}), elementsOf(assigned));
}

TEST(StringList, TakesOverABufferAndCopiesOtherwise)
{
    char text[] = "abc";
    StringList list;
    list.pushFrontElement(text);
    list.pushBackElementWithoutNew(StringList::createStringCopy(text, text + 2));
    text[0] = 'X';
    EXPECT_EQ((Texts{"abc", "ab"}), elementsOf(list));
    EXPECT_TRUE(list.contains("ab"));
    EXPECT_FALSE(list.contains("a"));
}

// Emptied and filled again, a list reuses the entries it had: what it holds
// then is only what was put in since, and an element's text stays where it
// is while others come and go around it.
TEST(StringList, AListFilledAgainHoldsOnlyItsNewElements)
{
    StringList list("a-rather-long-element-of-a-path,b,c,d,e,f,g,h,i,j", ',');
    list.clear();
    EXPECT_EQ(list.getElementCount(), 0U);
    EXPECT_EQ(list.getElement(0), nullptr);
    list.init("x,", ',');
    EXPECT_EQ((Texts{"x", ""}), elementsOf(list));
    const char* kept = list.getElement(0);
    list.popBackElement();
    list.pushFrontElement("front");
    list.pushBackElement("back");
    list.removeFromFront(1);
    EXPECT_EQ(list.getElement(0), kept);
    EXPECT_EQ((Texts{"x", "back"}), elementsOf(list));
    StringList copy;
    copy.append(list);
    list.clear();
    list.append(copy);
    EXPECT_TRUE(list == copy);
}
