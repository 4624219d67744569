#include "objecttree/StringList.h"

#include <cstring>
#include <iterator>

StringList::StringList() : count_(0) {}

StringList::StringList(const char* text, char separator) : count_(0)
{
    init(text, separator);
}

StringList::StringList(const StringList& other) : count_(0)
{
    append(other);
}

StringList::~StringList() = default;

StringList& StringList::operator=(const StringList& other)
{
    if (this != &other) {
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
    auto mine = elements_.begin();
    auto theirs = other.elements_.begin();
    for (; mine != elements_.end(); ++mine, ++theirs) {
        if (std::strcmp(mine->c_str(), theirs->c_str()) != 0) {
            return false;
        }
    }
    return true;
}

void StringList::place(Elements::iterator position, const char* text, std::size_t length)
{
    if (spare_.empty()) {
        elements_.emplace(position, text, length);
    } else {
        spare_.front().assign(text, length);
        elements_.splice(position, spare_, spare_.begin());
    }
    ++count_;
}

void StringList::retire(Elements::iterator position)
{
    if (spare_.size() < kMaxSpareElements) {
        spare_.splice(spare_.begin(), elements_, position);
    } else {
        elements_.erase(position);
    }
    --count_;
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
    while ((found = std::strchr(position, separator)) != nullptr && separator != '\0') {
        place(elements_.end(), position, static_cast<std::size_t>(found - position));
        position = found + 1;
    }
    pushBackElement(position);
}

void StringList::clear()
{
    spare_.splice(spare_.end(), elements_);
    while (spare_.size() > kMaxSpareElements) {
        spare_.pop_back();
    }
    count_ = 0;
}

void StringList::pushFrontElement(const char* text)
{
    text = text != nullptr ? text : "";
    place(elements_.begin(), text, std::strlen(text));
}

void StringList::pushBackElement(const char* text)
{
    text = text != nullptr ? text : "";
    place(elements_.end(), text, std::strlen(text));
}

void StringList::pushBackElementWithoutNew(char* text)
{
    pushBackElement(text);
    delete[] text;
}

void StringList::append(const StringList& other)
{
    if (&other == this) {
        // Copies first: the loop would meet its own new elements.
        Elements copies(elements_);
        count_ += static_cast<unsigned int>(copies.size());
        elements_.splice(elements_.end(), copies);
        return;
    }
    for (const Element& element : other.elements_) {
        place(elements_.end(), element.data(), element.size());
    }
}

void StringList::insertFront(const StringList& other, unsigned int from, unsigned int count)
{
    if (static_cast<unsigned long long>(from) + count > other.count_) {
        return;
    }
    std::list<Element> copies;
    auto it = std::next(other.elements_.begin(), from);
    for (unsigned int i = 0; i < count; ++i, ++it) {
        copies.push_back(*it);
    }
    count_ += count;
    elements_.splice(elements_.begin(), copies);
}

bool StringList::contains(const char* text) const
{
    if (text == nullptr) {
        return false;
    }
    for (const Element& element : elements_) {
        if (std::strcmp(element.c_str(), text) == 0) {
            return true;
        }
    }
    return false;
}

void StringList::popFrontElement()
{
    if (!elements_.empty()) {
        retire(elements_.begin());
    }
}

void StringList::popBackElement()
{
    if (!elements_.empty()) {
        retire(std::prev(elements_.end()));
    }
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
    if (index >= count_) {
        return nullptr;
    }
    return std::next(elements_.begin(), index)->c_str();
}
