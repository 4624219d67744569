#include "runtime/String.h"

#include <climits>

#include <cstdarg>
#include <cstring>

char String::emptyTerminator_[1] = {'\0'};

String::String() : String("", kDefaultBlockSize) {}

String::String(const char* text, unsigned short blockSize)
    : text_(emptyText()),
      size_(0),
      capacity_(0),
      blockSize_(blockSize == 0 ? kDefaultBlockSize : blockSize)
{
    capacity_ = capacityFor(0, blockSize_);
    const char* source = text == nullptr ? "" : text;
    replaceText(source, static_cast<unsigned>(strlen(source)));
}

String::String(const String& other)
    : text_(emptyText()),
      size_(0),
      capacity_(capacityFor(0, other.blockSize_)),
      blockSize_(other.blockSize_)
{
    replaceText(other.text_, other.size_);
}

String::String(String&& other) noexcept
    : text_(other.text_),
      size_(other.size_),
      capacity_(other.capacity_),
      blockSize_(other.blockSize_)
{
    other.text_ = emptyText();
    other.size_ = 0;
    other.capacity_ = capacityFor(0, other.blockSize_);
}

String::~String()
{
    releaseBlock();
}

String& String::operator=(const String& other)
{
    if (this != &other) {
        replaceText(other.text_, other.size_);
    }
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this == &other) {
        return *this;
    }
    if (blockSize_ != other.blockSize_) {
        // Its capacity would not be a multiple of this block size.
        replaceText(other.text_, other.size_);
        return *this;
    }
    releaseBlock();
    text_ = other.text_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.text_ = emptyText();
    other.size_ = 0;
    other.capacity_ = capacityFor(0, other.blockSize_);
    return *this;
}

void String::takeBlock()
{
    text_ = allocate(capacity_, "", 0);
}

void String::releaseBlock()
{
    if (hasBlock()) {
        delete[] text_;
    }
    text_ = emptyText();
}

void String::setValue(const char* text)
{
    const char* source = text == nullptr ? "" : text;
    replaceText(source, static_cast<unsigned>(strlen(source)));
}

unsigned String::capacityFor(unsigned length, unsigned short blockSize)
{
    if (length <= blockSize) {
        return blockSize;
    }
    return blockSize * (length / blockSize + 1);
}

char* String::allocate(unsigned capacity, const char* text, unsigned length)
{
    // Only the room behind the text is cleared: copying the text over a
    // zero-filled block would write every byte twice.
    char* buffer = new char[capacity + 1];
    memcpy(buffer, text, length);
    memset(buffer + length, 0, capacity + 1 - length);
    return buffer;
}

void String::replaceText(const char* text, unsigned length)
{
    const unsigned capacity = capacityFor(length, blockSize_);
    if (length == 0 && !hasBlock()) {
        // Empty it stays, without a block, at the capacity it would have.
        capacity_ = capacity;
        return;
    }
    if (hasBlock() && capacity == capacity_) {
        // The buffer it would get is the one it has: filled in place (text
        // may point into it).
        memmove(text_, text, length);
        if (length < size_) {
            memset(text_ + length, 0, size_ - length);
        }
        text_[length] = '\0';
        size_ = length;
        return;
    }
    // The new buffer is filled before the old one goes: text may point into it.
    char* buffer = allocate(capacity, text, length);
    releaseBlock();
    text_ = buffer;
    size_ = length;
    capacity_ = capacity;
}

String& String::append(const char* text, int length)
{
    if (text == nullptr || length == 0) {
        return *this;
    }
    unsigned count =
        length < 0 ? static_cast<unsigned>(strlen(text)) : static_cast<unsigned>(length);
    if (count == 0) {
        return *this;
    }
    unsigned needed = size_ + count;
    if (needed > capacity_) {
        unsigned capacity = capacity_ + blockSize_ * ((needed - capacity_) / blockSize_ + 1);
        // At least twice the room it had, in whole blocks: a reply of many
        // thousand lines, appended a piece at a time, is then copied a few
        // times in all instead of once a block.
        if (capacity < 2 * capacity_ && capacity_ <= UINT_MAX / 2) {
            capacity = 2 * capacity_;
        }
        char* buffer = allocate(capacity, text_, size_);
        // allocate() zeroed the room behind the text, the end included.
        // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
        memcpy(buffer + size_, text, count);
        releaseBlock();
        text_ = buffer;
        capacity_ = capacity;
    } else {
        // Without a block the string is empty, so text cannot point into it.
        materialise();
        memmove(text_ + size_, text, count);
    }
    size_ = needed;
    text_[size_] = '\0';
    return *this;
}

String& String::append(char c)
{
    return append(&c, 1);
}

void String::clear()
{
    if (size_ != 0) {
        memset(text_, 0, size_);
    }
    size_ = 0;
}

bool String::operator==(const String& other) const
{
    return strcmp(text_, other.text_) == 0;
}

bool String::operator!=(const String& other) const
{
    return !(*this == other);
}

String& String::operator+(const char* text)
{
    return append(text, -1);
}

String& String::operator+=(const String& other)
{
    return append(other.text_, static_cast<int>(other.size_));
}

int String::findFirstOf(char c, unsigned int from) const
{
    for (unsigned i = from; i < size_; ++i) {
        if (text_[i] == c) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int String::findLastOf(char c, unsigned int from) const
{
    for (unsigned i = size_; i > from; --i) {
        if (text_[i - 1] == c) {
            return static_cast<int>(i - 1);
        }
    }
    return -1;
}

bool String::compare(const String& other, unsigned int n) const
{
    if (size_ < n) {
        return false;
    }
    if (n == 0) {
        return *this == other;
    }
    return strncmp(text_, other.text_, n) == 0;
}

String String::substr(unsigned int pos, unsigned int len) const
{
    String result;
    if (pos < size_) {
        unsigned available = size_ - pos;
        result.append(text_ + pos, static_cast<int>(len < available ? len : available));
    }
    return result;
}

void String::setFormattedString(const char* format, ...)
{
    char work[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    // The one format that is not a literal: setFormattedString formats with
    // the string's own text, which its caller built from a literal. GCC
    // takes a va_list format as checked elsewhere; clang needs telling.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
#endif
    vsnprintf(work, kFormatBufferSize, format, args);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    va_end(args);
    setValue(work);
}

String String::createFormattedString(const char* format, ...)
{
    char work[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    vsnprintf(work, kFormatBufferSize, format, args);
    va_end(args);
    return String(work);
}

bool operator<(const String& a, const String& b)
{
    return strcmp(a.data(), b.data()) < 0;
}
