/*
 * Pins how a path text is split at slashes into elements and joined again, and how the cursor,
 * called depth, moves over those elements. A leading slash yields an empty first element, so
 * "/A/B" has three elements and its cursor runs from 0 to 2. The tests also cover cutting to a
 * buffer, comparison, ancestors, wildcards and putting a parent in front.
 */
#include "objecttree/Bx3Node.h"
#include "objecttree/NodePath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> elementsOf(const NodePath& path)
{
    std::vector<std::string> out;
    for (unsigned int i = 0; i < path.getElementCount(); ++i) {
        out.push_back(path.getElement(i));
    }
    return out;
}

using Texts = std::vector<std::string>;

}  // namespace

TEST(NodePath, SplitsAtSlashes)
{
    struct Case
    {
        const char* text;
        Texts elements;
        bool isRoot;
    };
    // A slash separates two elements even when they are empty, so "/" gives two and is the root,
    // while "" gives one and is not.
    const Case cases[] = {
        {"/MEDIA/XP", {"", "MEDIA", "XP"}, false},
        {"/", {"", ""}, true},
        {"", {""}, false},
        {"/MEDIA/", {"", "MEDIA", ""}, false},
        {"MEDIA/XP", {"MEDIA", "XP"}, false},
    };
    for (const Case& c : cases) {
        NodePath path(c.text);
        EXPECT_EQ(c.elements, elementsOf(path)) << c.text;
        EXPECT_EQ(c.isRoot, path.isRootNode()) << c.text;
        EXPECT_EQ(0u, path.getCurrentDepth());
    }
}

TEST(NodePath, JoinsRanges)
{
    NodePath path("/MEDIA/XP");
    EXPECT_STREQ("/MEDIA/XP", path.getFullPath().data());
    EXPECT_STREQ("/MEDIA", path.getPathTo(2).data());
    EXPECT_STREQ("MEDIA/XP", path.getPathFrom(1).data());
    // The end index is exclusive: getPathTo(2) joins elements 0 and 1, and getPathTo(1) leaves
    // just the empty first one. Below, a reversed range gives an empty text and an end of 99 stops
    // at the last element.
    EXPECT_STREQ("", path.getPathTo(1).data());
    EXPECT_STREQ("", path.getPathFromTo(2, 1).data());
    EXPECT_STREQ("/MEDIA/XP", path.getPathFromTo(0, 99).data());

    path.incrementDepth();
    EXPECT_STREQ("MEDIA/XP", path.getCurrentPath().data());
    NodePath rest = path.getCurrentNodePath();
    EXPECT_EQ((Texts{"MEDIA", "XP"}), elementsOf(rest));
    EXPECT_EQ(0u, rest.getCurrentDepth());
}

TEST(NodePath, ACutPathNeverEndsInsideAnElement)
{
    // 127 + 1 + 127 characters fill 255; the third element does not fit.
    std::string a(127, 'a');
    std::string b(127, 'b');
    NodePath path((a + "/" + b + "/c").c_str());
    EXPECT_EQ(a + "/" + b, std::string(path.getFullPath().data()));

    char buffer[8];
    NodePath(("/" + std::string("abc") + "/de").c_str()).getFullPath(buffer, sizeof(buffer));
    EXPECT_STREQ("/abc/de", buffer);  // 7 characters and the terminator
    // These 8 characters need 9 bytes with the terminator. Unlike getFullPath() without arguments,
    // which drops "/c" whole above, this form cuts by character.
    NodePath("/abc/def").getFullPath(buffer, sizeof(buffer));
    EXPECT_STREQ("/abc/de", buffer);  // exactly full: the last character gives way

    char untouched = 'x';
    // With size 0 not even a terminator may be written.
    NodePath("/abc").getFullPath(&untouched, 0);
    EXPECT_EQ('x', untouched);
}

TEST(NodePath, CursorStaysInside)
{
    NodePath path("/A/B");
    // A step past the last element is dropped whole, not shortened: 3 from depth 0 leaves 0, while
    // 2 reaches the last element.
    path.incrementDepth(3);
    EXPECT_EQ(0u, path.getCurrentDepth());
    path.incrementDepth(2);
    EXPECT_EQ(2u, path.getCurrentDepth());
    EXPECT_TRUE(path.isCurrentLastNode());
    EXPECT_STREQ("B", path.getCurrentNodeName());
    path.incrementDepth();
    EXPECT_EQ(2u, path.getCurrentDepth());
    path.reset();
    EXPECT_EQ(0u, path.getCurrentDepth());

    // A path without elements has no last node and no current name.
    NodePath empty;
    empty.incrementDepth();
    EXPECT_EQ(0u, empty.getCurrentDepth());
    EXPECT_FALSE(empty.isCurrentLastNode());
    EXPECT_EQ(nullptr, empty.getCurrentNodeName());
}

TEST(NodePath, ComparesElementsButNotTheCursor)
{
    NodePath a("/A/B");
    NodePath b("/A/B");
    b.incrementDepth();
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == NodePath("/A"));

    NodePath copy(b);  // NOLINT(performance-unnecessary-copy-initialization): the copy is checked
    // Copying and assigning carry the cursor along, although == ignores it.
    EXPECT_EQ(1u, copy.getCurrentDepth());
    a = b;
    EXPECT_EQ(1u, a.getCurrentDepth());
}

TEST(NodePath, AncestorsAndWildcards)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool ancestor;
        bool fits;
    };
    const Case cases[] = {
        {"/A", "/A/B", true, false},   {"/A/B", "/A", false, false},
        {"/A", "/A", true, true},      {"/A/*", "/A/B", false, true},
        {"/A/B", "/A/*", false, true}, {"/A/*", "/A/B/D", false, false},
        {"/*/B", "/C/B", false, true}, {"/A/B", "/A/C", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.ancestor, NodePath(c.a).isAncestorOf(NodePath(c.b))) << c.a << " " << c.b;
        EXPECT_EQ(c.fits, NodePath(c.a).testPathFits(NodePath(c.b))) << c.a << " " << c.b;
    }
    EXPECT_TRUE(NodePath().isAncestorOf(NodePath("/A")));
}

TEST(NodePath, AddParentPutsOneWholeElementInFront)
{
    Bx3Node parent("P/Q");
    NodePath path("/X");
    path.incrementDepth();
    path.addParent(&parent);
    // The slash in the parent's name does not split it, and the cursor goes back from 1 to 0.
    EXPECT_EQ((Texts{"P/Q", "", "X"}), elementsOf(path));
    EXPECT_EQ(0u, path.getCurrentDepth());
    EXPECT_TRUE(path.isNodeNameEmpty(1));
    EXPECT_FALSE(path.isNodeNameEmpty(0));
}
