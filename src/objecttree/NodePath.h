#pragma once

#include "objecttree/StringList.h"
#include "runtime/String.h"

class Bx3Node;

// A slash-separated path of the tree as a list of element names plus the
// depth cursor of a walk. "/MEDIA/XP" has the elements "", "MEDIA", "XP";
// element 0 stands for the root. Walks move the cursor through const
// references, so one path object belongs to one thread at a time.
class NodePath
{
public:
    // The String forms join into a buffer of this size.
    static constexpr unsigned int kPathTextSize = 256;

    NodePath();
    explicit NodePath(const char* text);
    NodePath(const NodePath& other);
    ~NodePath();

    NodePath& operator=(const NodePath& other);
    // Compares the elements only, never the cursor.
    bool operator==(const NodePath& other) const;
    bool operator!=(const NodePath& other) const { return !(*this == other); }

    void setValue(const char* text, char separator);
    // No elements, cursor 0: as a new path.
    void clear();
    // Puts the node's name in front as one element (never split); cursor 0.
    void addParent(Bx3Node* node);

    void reset() const { depth_ = 0; }
    unsigned int getCurrentDepth() const { return depth_; }
    void incrementDepth() const;
    void incrementDepth(unsigned int count) const;
    bool isCurrentLastNode() const;
    bool isRootNode() const;
    bool isNodeNameEmpty(unsigned int index) const;
    const char* getCurrentNodeName() const;

    const StringList& getElements() const { return elements_; }
    unsigned int getElementCount() const { return elements_.getElementCount(); }
    const char* getElement(unsigned int index) const { return elements_.getElement(index); }

    // Elements [from, to) joined by "/" into buffer; an element that does not
    // fit is left out whole, so a cut path never ends inside an element.
    void getPathFromTo(unsigned int from, unsigned int to, char* buffer, unsigned int size) const;
    void getPathFrom(unsigned int from, char* buffer, unsigned int size) const;
    void getPathTo(unsigned int to, char* buffer, unsigned int size) const;
    void getFullPath(char* buffer, unsigned int size) const;
    void getCurrentPath(char* buffer, unsigned int size) const;

    // The same texts, at most kPathTextSize - 1 characters.
    String getPathFromTo(unsigned int from, unsigned int to) const;
    String getPathFrom(unsigned int from) const;
    String getPathTo(unsigned int to) const;
    String getFullPath() const;
    String getCurrentPath() const;

    // The part from the cursor on, as a path of its own.
    NodePath getCurrentNodePath() const;

    bool isAncestorOf(const NodePath& other) const;
    // Same length, and at every index equal elements or a "*" on either side.
    bool testPathFits(const NodePath& other) const;

private:
    StringList elements_;
    mutable unsigned int depth_;
};
