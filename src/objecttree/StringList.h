#pragma once

#include <cstddef>
#include <list>
#include <string>

// A list of owned, zero-terminated texts: the elements of a node path, the
// names of a listing, the arguments of a CALL. Constant-time insertion and
// removal at both ends; access by index walks from the front. An element's
// text stays where it is until that element is removed; a short one lives
// in its list entry, without a block of its own.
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
    using Element = std::string;
    using Elements = std::list<Element>;
    // Removed entries kept for the next elements, so that a list emptied
    // and filled again (the path of a reused request) allocates nothing.
    static constexpr std::size_t kMaxSpareElements = 8;

    // A new element before position, in a spare entry when there is one.
    void place(Elements::iterator position, const char* text, std::size_t length);
    // Moves one entry out of the list, to the spares while there is room.
    void retire(Elements::iterator position);

    Elements elements_;
    Elements spare_;
    unsigned int count_;
};
