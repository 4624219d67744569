#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// A list of owned, zero-terminated texts: the elements of a node path, the
// names of a listing, the arguments of a CALL. Constant-time insertion and
// removal at both ends, and constant-time access by index, so a walk over
// a listing of many thousand names costs one step a name. An element's text
// stays where it is until that element is removed.
class StringList
{
public:
    StringList();
    // The pieces of the text between separators; n separators give n + 1
    // pieces, empty ones included.
    StringList(const char* text, char separator);
    StringList(const StringList& other);
    virtual ~StringList();

    StringList& operator=(const StringList& other);
    bool operator==(const StringList& other) const;
    bool operator!=(const StringList& other) const { return !(*this == other); }

    void init(const char* text, char separator);
    void clear();

    void pushFrontElement(const char* text);
    void pushBackElement(const char* text);
    // Takes over a new[] buffer; the list frees it.
    void pushBackElementWithoutNew(char* text);
    void append(const StringList& other);
    // Copies of count elements of other from index from, at the front, in
    // their order; nothing when other has fewer than from + count elements.
    void insertFront(const StringList& other, unsigned int from, unsigned int count);
    bool contains(const char* text) const;

    void popFrontElement();
    void popBackElement();
    // Nothing happens when the list holds fewer than count elements.
    void removeFromFront(unsigned int count);
    void removeFromBack(unsigned int count);

    unsigned int getElementCount() const { return count_; }
    // Null when index is not below the count.
    const char* getElement(unsigned int index) const;

    // A new[] copy of [begin, end), zero-terminated.
    static char* createStringCopy(const char* begin, const char* end);

private:
    // Each text in a block of its own: a growing ring moves the pointers,
    // never a text.
    using Element = std::unique_ptr<std::string>;
    // Removed entries kept for the next elements, so that a list emptied
    // and filled again (the path of a reused request) allocates nothing.
    static constexpr std::size_t kMaxSpareElements = 8;

    // The ring's size is a power of two, so an index wraps by a mask.
    Element& at(unsigned int index) { return ring_[(first_ + index) & (ring_.size() - 1)]; }
    const Element& at(unsigned int index) const
    {
        return ring_[(first_ + index) & (ring_.size() - 1)];
    }
    // Room for count more elements at either end.
    void reserve(unsigned int count);
    // A new element holding the text, in a spare entry when there is one.
    Element make(const char* text, std::size_t length);
    void place(bool front, const char* text, std::size_t length);
    // An element taken out of the list goes to the spares while there is room.
    void retire(Element element);

    // A ring: element i is at(i).
    std::vector<Element> ring_;
    std::vector<Element> spare_;
    unsigned int first_;
    unsigned int count_;
};
