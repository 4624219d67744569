#include "runtime/String.h"

#include <cstdarg>
#include <cstring>

String::String() : String("", kDefaultBlockSize) {}

String::String(const char* text, unsigned short blockSize)
    : m_text(nullptr),
      m_size(0),
      m_capacity(0),
      m_blockSize(blockSize == 0 ? kDefaultBlockSize : blockSize)
{
    const char* source = text == nullptr ? "" : text;
    replaceText(source, static_cast<unsigned>(strlen(source)));
}

String::String(const String& other)
    : m_text(nullptr), m_size(0), m_capacity(0), m_blockSize(other.m_blockSize)
{
    replaceText(other.m_text, other.m_size);
}

String::~String()
{
    delete[] m_text;
}

String& String::operator=(const String& other)
{
    if (this != &other) {
        replaceText(other.m_text, other.m_size);
    }
    return *this;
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
    const unsigned capacity = capacityFor(length, m_blockSize);
    if (m_text != nullptr && capacity == m_capacity) {
        // The buffer it would get is the one it has: filled in place (text
        // may point into it).
        memmove(m_text, text, length);
        if (length < m_size) {
            memset(m_text + length, 0, m_size - length);
        }
        m_text[length] = '\0';
        m_size = length;
        return;
    }
    // The new buffer is filled before the old one goes: text may point into it.
    char* buffer = allocate(capacity, text, length);
    delete[] m_text;
    m_text = buffer;
    m_size = length;
    m_capacity = capacity;
}

String& String::append(const char* text, int length)
{
    if (text == nullptr || length == 0) {
        return *this;
    }
    unsigned count =
        length < 0 ? static_cast<unsigned>(strlen(text)) : static_cast<unsigned>(length);
    unsigned needed = m_size + count;
    if (needed > m_capacity) {
        unsigned capacity = m_capacity + m_blockSize * ((needed - m_capacity) / m_blockSize + 1);
        char* buffer = allocate(capacity, m_text, m_size);
        // allocate() zeroed the room behind the text, the end included.
        // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
        memcpy(buffer + m_size, text, count);
        delete[] m_text;
        m_text = buffer;
        m_capacity = capacity;
    } else {
        memmove(m_text + m_size, text, count);
    }
    m_size = needed;
    m_text[m_size] = '\0';
    return *this;
}

String& String::append(char c)
{
    return append(&c, 1);
}

void String::clear()
{
    memset(m_text, 0, m_size);
    m_size = 0;
}

bool String::operator==(const String& other) const
{
    return strcmp(m_text, other.m_text) == 0;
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
    return append(other.m_text, static_cast<int>(other.m_size));
}

int String::findFirstOf(char c, unsigned int from) const
{
    for (unsigned i = from; i < m_size; ++i) {
        if (m_text[i] == c) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int String::findLastOf(char c, unsigned int from) const
{
    for (unsigned i = m_size; i > from; --i) {
        if (m_text[i - 1] == c) {
            return static_cast<int>(i - 1);
        }
    }
    return -1;
}

bool String::compare(const String& other, unsigned int n) const
{
    if (m_size < n) {
        return false;
    }
    if (n == 0) {
        return *this == other;
    }
    return strncmp(m_text, other.m_text, n) == 0;
}

String String::substr(unsigned int pos, unsigned int len) const
{
    String result;
    if (pos < m_size) {
        unsigned available = m_size - pos;
        result.append(m_text + pos, static_cast<int>(len < available ? len : available));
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
