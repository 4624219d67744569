/*
 * Splits a path text into element names and joins ranges of them back into text, with a cursor
 * that marks how far a walk has come. Changing the elements through setValue, clear or addParent
 * puts the cursor back to 0, whereas copying a path takes the cursor along. The buffer form of
 * getPathFromTo does the joining; the other path getters only choose its range and, in the String
 * forms, supply a local buffer.
 */
#include "objecttree/NodePath.h"

#include "objecttree/Bx3Node.h"

#include <cstring>

namespace {
constexpr char kSeparator = '/';
constexpr unsigned short kStringBlockSize = 8;
}  // namespace

NodePath::NodePath() : depth_(0) {}

NodePath::NodePath(const char* text) : elements_(text, kSeparator), depth_(0) {}

NodePath::NodePath(const NodePath& other) : elements_(other.elements_), depth_(other.depth_) {}

NodePath::~NodePath() = default;

NodePath& NodePath::operator=(const NodePath& other)
{
    if (this != &other) {
        elements_ = other.elements_;
        depth_ = other.depth_;
    }
    return *this;
}

bool NodePath::operator==(const NodePath& other) const
{
    return elements_ == other.elements_;
}

void NodePath::setValue(const char* text, char separator)
{
    elements_.clear();
    elements_.init(text, separator);
    depth_ = 0;
}

void NodePath::clear()
{
    elements_.clear();
    depth_ = 0;
}

void NodePath::addParent(Bx3Node* node)
{
    // A null node adds an empty name, the same element that stands for the root at index 0.
    elements_.pushFrontElement(node != nullptr ? node->getName() : "");
    depth_ = 0;
}

void NodePath::incrementDepth() const
{
    // The cursor stops on the last element: with three elements it goes 0, 1, 2 and stays at 2.
    // The count is tested separately because isCurrentLastNode is false for an empty path, which
    // would let the cursor move.
    if (elements_.getElementCount() > 0 && !isCurrentLastNode()) {
        ++depth_;
    }
}

void NodePath::incrementDepth(unsigned int count) const
{
    // Moves by the full count or not at all: with three elements and the cursor at 1, a count of 1
    // reaches 2, but a count of 2 leaves it at 1. The sum is widened so that a large count cannot
    // wrap round and pass the test.
    if (static_cast<unsigned long long>(depth_) + count < elements_.getElementCount()) {
        depth_ += count;
    }
}

bool NodePath::isCurrentLastNode() const
{
    // Adds 1 to the cursor instead of taking 1 from the count, which would wrap for an empty path.
    return static_cast<unsigned long long>(depth_) + 1 == elements_.getElementCount();
}

bool NodePath::isRootNode() const
{
    // The path "/" has an empty element on each side of its slash. The count is tested first, so
    // both indexes exist when they are read.
    return elements_.getElementCount() == 2 && elements_.getElement(0)[0] == '\0' &&
           elements_.getElement(1)[0] == '\0';
}

bool NodePath::isNodeNameEmpty(unsigned int index) const
{
    const char* element = elements_.getElement(index);
    return element == nullptr || element[0] == '\0';
}

const char* NodePath::getCurrentNodeName() const
{
    return elements_.getElement(depth_);
}

void NodePath::getPathFromTo(unsigned int from, unsigned int to, char* buffer,
                             unsigned int size) const
{
    if (buffer == nullptr || size == 0) {
        return;
    }
    if (from > to) {
        buffer[0] = '\0';
        return;
    }
    unsigned int room = size;
    unsigned int used = 0;
    for (unsigned int i = from; i < to; ++i) {
        const char* element = elements_.getElement(i);
        if (element == nullptr) {
            break;
        }
        size_t length = std::strlen(element);
        if (length + 1 > room) {
            break;
        }
        // The separator goes in front of each element except the first of the range. Elements 0 to
        // 3 of "/MEDIA/XP" therefore start with a slash, because element 0 is empty, while
        // elements 1 to 3 give "MEDIA/XP".
        if (i != from) {
            buffer[used++] = kSeparator;
            --room;
        }
        std::memcpy(buffer + used, element, length);
        used += static_cast<unsigned int>(length);
        room -= static_cast<unsigned int>(length);
    }
    if (room > 0) {
        buffer[used] = '\0';
    } else {
        buffer[size - 1] = '\0';
    }
}

void NodePath::getPathFrom(unsigned int from, char* buffer, unsigned int size) const
{
    getPathFromTo(from, elements_.getElementCount(), buffer, size);
}

void NodePath::getPathTo(unsigned int to, char* buffer, unsigned int size) const
{
    getPathFromTo(0, to, buffer, size);
}

void NodePath::getFullPath(char* buffer, unsigned int size) const
{
    getPathFromTo(0, elements_.getElementCount(), buffer, size);
}

void NodePath::getCurrentPath(char* buffer, unsigned int size) const
{
    // Once the cursor has left element 0 the text has no leading slash: at cursor 1, "/MEDIA/XP"
    // gives "MEDIA/XP".
    getPathFromTo(depth_, elements_.getElementCount(), buffer, size);
}

String NodePath::getPathFromTo(unsigned int from, unsigned int to) const
{
    char buffer[kPathTextSize];
    getPathFromTo(from, to, buffer, sizeof(buffer));
    return String(buffer, kStringBlockSize);
}

String NodePath::getPathFrom(unsigned int from) const
{
    return getPathFromTo(from, elements_.getElementCount());
}

String NodePath::getPathTo(unsigned int to) const
{
    return getPathFromTo(0, to);
}

String NodePath::getFullPath() const
{
    return getPathFromTo(0, elements_.getElementCount());
}

String NodePath::getCurrentPath() const
{
    return getPathFromTo(depth_, elements_.getElementCount());
}

NodePath NodePath::getCurrentNodePath() const
{
    // Goes through the joined text, so the new path is limited to what the String form holds, and
    // an element that itself contains "/" is split into several. The new cursor starts at 0.
    return NodePath(getCurrentPath().data());
}

// Compares whole elements, so "/MEDIA" is an ancestor of "/MEDIA/XP" but not of "/MEDIAX/XP". A
// path also counts as its own ancestor, and a path without elements as an ancestor of every path.
bool NodePath::isAncestorOf(const NodePath& other) const
{
    unsigned int count = elements_.getElementCount();
    if (count > other.elements_.getElementCount()) {
        return false;
    }
    for (unsigned int i = 0; i < count; ++i) {
        if (std::strcmp(elements_.getElement(i), other.elements_.getElement(i)) != 0) {
            return false;
        }
    }
    return true;
}

bool NodePath::testPathFits(const NodePath& other) const
{
    unsigned int count = elements_.getElementCount();
    if (count != other.elements_.getElementCount()) {
        return false;
    }
    for (unsigned int i = 0; i < count; ++i) {
        const char* mine = elements_.getElement(i);
        const char* theirs = other.elements_.getElement(i);
        if (std::strcmp(mine, "*") != 0 && std::strcmp(theirs, "*") != 0 &&
            std::strcmp(mine, theirs) != 0) {
            return false;
        }
    }
    return true;
}
