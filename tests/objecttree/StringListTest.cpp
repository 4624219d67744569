/*
 * Compares a string list with plain vectors and deques: splitting at a separator, lookup by index,
 * insertion and removal at both ends, copying, and reuse after emptying. Most tests flatten the
 * list into a vector of std::string and compare the whole content in one expectation. Two tests
 * also compare the raw pointers that lookup returns, because an element's text has to stay at its
 * address while its neighbours come and go.
 */
#include "objecttree/StringList.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// The texts are copied, so the result outlives later changes to the list. The loop has to stop at
// the element count: one index further getElement returns null, from which no std::string can be
// built.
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
    // A text with n separators gives n + 1 pieces, so ",," gives three and "a," gives two, the
    // last one empty. A star is ordinary text here.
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
    // The arguments are the first index and a count: two elements from index 1 are b and d, and
    // they keep their order ahead of x.
    list.insertFront(other, 1, 2);
    EXPECT_EQ((Texts{"b", "d", "x"}), elementsOf(list));

    // Index 2 plus 2 elements ends at 4, so d is not inserted either, although it exists.
    list.insertFront(other, 2, 2);  // other has only 3 elements
    EXPECT_EQ((Texts{"b", "d", "x"}), elementsOf(list));
}

TEST(StringList, RemovingMoreThanThereIsRemovesNothing)
{
    StringList list("a,b,c", ',');
    // Four of three is refused as a whole, not cut down to three.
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
    // If the lists shared their entries, the two copies would lose b here as well.
    original.popBackElement();
    EXPECT_EQ((Texts{"a", "b"}), elementsOf(copy));
    EXPECT_EQ((Texts{"a", "b"}), elementsOf(assigned));
    EXPECT_TRUE(copy == assigned);
    EXPECT_FALSE(copy == original);

    // An assignment that emptied its target before reading the source would lose both elements
    // here.
    const StringList& itself = assigned;
    assigned = itself;
    EXPECT_EQ((Texts{"a", "b"}), elementsOf(assigned));
    // Source and target are one list that grows while it is read, so the append has to stop at the
    // two elements present at its start.
    assigned.append(assigned);
    EXPECT_EQ((Texts{"a", "b", "a", "b"}), elementsOf(assigned));
}

TEST(StringList, TakesOverABufferAndCopiesOtherwise)
{
    char text[] = "abc";
    StringList list;
    list.pushFrontElement(text);
    // The end pointer is exclusive, so text + 2 copies "ab". The list takes over this buffer, and
    // the test does not free it.
    list.pushBackElementWithoutNew(StringList::createStringCopy(text, text + 2));
    // The front element still reads "abc" afterwards, because pushFrontElement made a copy.
    text[0] = 'X';
    EXPECT_EQ((Texts{"abc", "ab"}), elementsOf(list));
    EXPECT_TRUE(list.contains("ab"));
    // Whole elements are compared: "a" begins both texts but equals neither.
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
    // This is the text of x. Entries are then added on both sides of it, and removing "front"
    // brings it back to index 0 at the same address.
    const char* kept = list.getElement(0);
    list.popBackElement();
    list.pushFrontElement("front");
    list.pushBackElement("back");
    list.removeFromFront(1);
    EXPECT_EQ(list.getElement(0), kept);
    EXPECT_EQ((Texts{"x", "back"}), elementsOf(list));
    StringList copy;
    copy.append(list);
    // The copy has to own its texts, since the list they came from is emptied before they are
    // appended back.
    list.clear();
    list.append(copy);
    EXPECT_TRUE(list == copy);
}

// Grown at both ends past its room several times, with removals between,
// a list keeps its order, and every text stays where it was.
TEST(StringList, GrowingAtBothEndsKeepsOrderAndTexts)
{
    StringList list;
    // Both deques repeat each step done on the list: one holds the expected texts, the other the
    // address each text had when it went in.
    std::deque<std::string> expected;
    std::deque<const char*> texts;
    for (int i = 0; i < 100; ++i) {
        const std::string text = "e" + std::to_string(i);
        if (i % 3 == 0) {
            list.pushFrontElement(text.c_str());
            expected.push_front(text);
            texts.push_front(list.getElement(0));
        } else {
            list.pushBackElement(text.c_str());
            expected.push_back(text);
            texts.push_back(list.getElement(list.getElementCount() - 1));
        }
        // This happens 14 times in 100 rounds and takes two elements each time, so 100 - 28 = 72
        // remain.
        if (i % 7 == 6) {
            list.popFrontElement();
            expected.pop_front();
            texts.pop_front();
            list.popBackElement();
            expected.pop_back();
            texts.pop_back();
        }
    }
    ASSERT_EQ(list.getElementCount(), expected.size());
    for (unsigned int i = 0; i < list.getElementCount(); ++i) {
        // This compares characters, because one side is a std::string; the next line compares two
        // pointers, that is addresses.
        EXPECT_EQ(list.getElement(i), expected[i]) << i;
        EXPECT_EQ(list.getElement(i), texts[i]) << i;
    }
    StringList copy(list);
    // The list is inserted into itself: elements 1 to 3 have to be read correctly although the
    // insertion shifts them. The old element 0 follows as the fourth, and the count goes from 72
    // to 75.
    copy.insertFront(copy, 1, 3);
    const Texts front = elementsOf(copy);
    EXPECT_EQ((Texts{expected[1], expected[2], expected[3], expected[0]}),
              Texts(front.begin(), front.begin() + 4));
    EXPECT_EQ(copy.getElementCount(), expected.size() + 3);
}
