/*
 * Keeps an ordered list of strings in a ring of owning pointers. Insertions go through place,
 * which takes an entry from make, has reserve provide a slot and puts the entry at either end.
 * Removals pass the entry to retire, which keeps a few for make to reuse. first_ and count_ define
 * which slots are in use, so they must change in step with the pointers. Nothing here locks, so
 * threads sharing a list have to synchronise themselves.
 */
#include "objecttree/StringList.h"

#include <cstring>
#include <utility>

namespace {

// Has to be a power of two: reserve only doubles it, and the index mask works for no other size.
constexpr std::size_t kFirstRing = 4;

}  // namespace

StringList::StringList() : first_(0), count_(0) {}

StringList::StringList(const char* text, char separator) : first_(0), count_(0)
{
    init(text, separator);
}

StringList::StringList(const StringList& other) : first_(0), count_(0)
{
    append(other);
}

StringList::~StringList() = default;

StringList& StringList::operator=(const StringList& other)
{
    if (this != &other) {
        // The cleared entries become spares, which the append that follows can fill again.
        clear();
        append(other);
    }
    return *this;
}

bool StringList::operator==(const StringList& other) const
{
    if (count_ != other.count_) {
        return false;
    }
    // Compared by list position, so two equal lists may start at different slots of their rings.
    for (unsigned int i = 0; i < count_; ++i) {
        if (std::strcmp(at(i)->c_str(), other.at(i)->c_str()) != 0) {
            return false;
        }
    }
    return true;
}

void StringList::reserve(unsigned int count)
{
    const std::size_t needed = static_cast<std::size_t>(count_) + count;
    if (needed <= ring_.size()) {
        return;
    }
    std::size_t size = ring_.empty() ? kFirstRing : ring_.size();
    // With a ring of 4, 3 elements held and 6 more wanted, 9 slots are needed and the size goes
    // from 4 to 8 to 16.
    while (size < needed) {
        size *= 2;
    }
    std::vector<Element> grown(size);
    for (unsigned int i = 0; i < count_; ++i) {
        // Moved in list order, so element 0 lands in slot 0 whatever first_ was; that is why
        // first_ is reset after the swap.
        grown[i] = std::move(at(i));
    }
    ring_.swap(grown);
    first_ = 0;
}

StringList::Element StringList::make(const char* text, std::size_t length)
{
    if (spare_.empty()) {
        return std::make_unique<std::string>(text, length);
    }
    Element element = std::move(spare_.back());
    spare_.pop_back();
    element->assign(text, length);
    return element;
}

void StringList::place(bool front, const char* text, std::size_t length)
{
    Element element = make(text, length);
    // Must come before a slot is computed, because an empty ring has neither a slot nor a usable
    // mask.
    reserve(1);
    if (front) {
        // Adding the size minus one steps back by one slot without going below zero: in a ring of
        // 4, first_ goes from 0 to 3 and from 3 to 2.
        first_ = static_cast<unsigned int>((first_ + ring_.size() - 1) & (ring_.size() - 1));
        ring_[first_] = std::move(element);
    } else {
        // While count_ is still the old count, this is the free slot just behind the last element.
        at(count_) = std::move(element);
    }
    ++count_;
}

void StringList::retire(Element element)
{
    // When the spares are full, the entry is freed as the parameter goes out of scope.
    if (spare_.size() < kMaxSpareElements) {
        spare_.push_back(std::move(element));
    }
}

char* StringList::createStringCopy(const char* begin, const char* end)
{
    size_t length = end > begin ? static_cast<size_t>(end - begin) : 0;
    char* copy = new char[length + 1];
    if (length > 0) {
        std::memcpy(copy, begin, length);
    }
    copy[length] = '\0';
    return copy;
}

void StringList::init(const char* text, char separator)
{
    if (text == nullptr) {
        text = "";
    }
    const char* position = text;
    const char* found;
    // strchr finds the terminator when asked for a zero character, and stepping past it would
    // leave the text; with a zero separator the whole text therefore becomes one element.
    while ((found = std::strchr(position, separator)) != nullptr && separator != '\0') {
        place(false, position, static_cast<std::size_t>(found - position));
        position = found + 1;
    }
    // The rest after the last separator is an element too, so "a/" split at "/" gives "a" and "".
    // Elements already in the list stay in front.
    pushBackElement(position);
}

void StringList::clear()
{
    for (unsigned int i = 0; i < count_; ++i) {
        retire(std::move(at(i)));
    }
    // Reset only after the loop, since at() needs the old start to find the elements.
    first_ = 0;
    count_ = 0;
}

void StringList::pushFrontElement(const char* text)
{
    text = text != nullptr ? text : "";
    place(true, text, std::strlen(text));
}

void StringList::pushBackElement(const char* text)
{
    text = text != nullptr ? text : "";
    place(false, text, std::strlen(text));
}

void StringList::pushBackElementWithoutNew(char* text)
{
    // The text is copied before its buffer is freed; a null pointer adds an empty element, and
    // delete[] ignores it.
    pushBackElement(text);
    delete[] text;
}

void StringList::append(const StringList& other)
{
    // Counted first: appending a list to itself copies what it held.
    const unsigned int count = other.count_;
    reserve(count);
    for (unsigned int i = 0; i < count; ++i) {
        const std::string& element = *other.at(i);
        place(false, element.data(), element.size());
    }
}

void StringList::insertFront(const StringList& other, unsigned int from, unsigned int count)
{
    // Added in 64 bits so that the sum cannot wrap: 4294967295 + 2 stays above any count instead
    // of becoming 1.
    if (static_cast<unsigned long long>(from) + count > other.count_) {
        return;
    }
    if (&other == this) {
        // The copy is needed: each element put in front shifts the indices.
        // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
        const StringList copy(other);
        insertFront(copy, from, count);
        return;
    }
    reserve(count);
    // Last first, so that they keep their order at the front.
    for (unsigned int i = count; i > 0; --i) {
        // From "a", "b", "c" with from 1 and count 2, "c" is put in front first and then "b",
        // giving "b", "c".
        const std::string& element = *other.at(from + i - 1);
        place(true, element.data(), element.size());
    }
}

bool StringList::contains(const char* text) const
{
    if (text == nullptr) {
        return false;
    }
    for (unsigned int i = 0; i < count_; ++i) {
        if (std::strcmp(at(i)->c_str(), text) == 0) {
            return true;
        }
    }
    return false;
}

void StringList::popFrontElement()
{
    if (count_ == 0) {
        return;
    }
    // The move leaves a null pointer in the slot, so the slot must leave the used range in the
    // next two steps.
    retire(std::move(at(0)));
    first_ = static_cast<unsigned int>((first_ + 1) & (ring_.size() - 1));
    --count_;
}

void StringList::popBackElement()
{
    if (count_ == 0) {
        return;
    }
    retire(std::move(at(count_ - 1)));
    --count_;
}

void StringList::removeFromFront(unsigned int count)
{
    if (count > count_) {
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        popFrontElement();
    }
}

void StringList::removeFromBack(unsigned int count)
{
    if (count > count_) {
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        popBackElement();
    }
}

const char* StringList::getElement(unsigned int index) const
{
    // The pointer must not be kept past the element's removal: the string may wait among the
    // spares and be overwritten by a later insertion.
    return index < count_ ? at(index)->c_str() : nullptr;
}
