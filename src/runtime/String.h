#pragma once

#include <cstdio>

// A heap text that grows in whole blocks, at least doubling its room, so
// that a reply assembled piece by piece reallocates a few times, not per
// character nor per block. Appending never shrinks the
// buffer; every byte behind the text is zero. An empty text takes its block
// only when something is written: a request message carries a dozen fields
// of which most stay empty.
class String
{
public:
    static constexpr unsigned short kDefaultBlockSize = 8;
    // Work buffer of the formatting operations; results are cut to one less.
    static constexpr unsigned kFormatBufferSize = 4096;

    String();
    // A block size of 0 would make every capacity 0; it is taken as the
    // default instead. A null text is the empty text.
    String(const char* text, unsigned short blockSize = kDefaultBlockSize);
    String(const String& other);
    // Takes the other's buffer; the other is left empty.
    String(String&& other) noexcept;
    virtual ~String();

    // Keeps this string's own block size (a moved text is copied when the
    // block sizes differ).
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    void setValue(const char* text);

    unsigned size() const { return size_; }
    unsigned capacity() const { return capacity_; }
    unsigned short getBlockSize() const { return blockSize_; }
    const char* data() const { return text_; }
    // Writable up to the capacity: takes the block first if it has none.
    char* data()
    {
        materialise();
        return text_;
    }

    // A length of -1 appends up to the text's terminator.
    String& append(const char* text, int length = -1);
    String& append(char c);

    void clear();

    bool operator==(const String& other) const;
    bool operator!=(const String& other) const;

    // Appends to this string itself; it does not build a new one.
    String& operator+(const char* text);
    String& operator+=(const String& other);

    char& operator[](unsigned int index)
    {
        materialise();
        return text_[index];
    }
    const char& operator[](unsigned int index) const { return text_[index]; }

    int findFirstOf(char c, unsigned int from = 0) const;
    int findLastOf(char c, unsigned int from = 0) const;

    // n == 0: equality of the whole texts; otherwise equality of the first n
    // characters, false when this string is shorter than n.
    bool compare(const String& other, unsigned int n) const;

    String substr(unsigned int pos, unsigned int len) const;

    // Replaces the text by the formatted result. The format is the caller's
    // literal, never the string's own text, which may hold outside input.
    void setFormattedString(const char* format, ...) __attribute__((format(printf, 2, 3)));

    static String createFormattedString(const char* format, ...)
        __attribute__((format(printf, 1, 2)));

private:
    static unsigned capacityFor(unsigned length, unsigned short blockSize);
    // The terminator every empty string without a block points at; only
    // ever read, since a string writes to its text only once it has a block.
    static char* emptyText() { return emptyTerminator_; }
    bool hasBlock() const { return text_ != emptyTerminator_; }
    void materialise()
    {
        if (!hasBlock()) {
            takeBlock();
        }
    }
    void takeBlock();
    void releaseBlock();
    // A block of capacity + 1 bytes holding text, zero behind it.
    static char* allocate(unsigned capacity, const char* text, unsigned length);
    void replaceText(const char* text, unsigned length);

    static char emptyTerminator_[1];

    char* text_;
    unsigned size_;
    unsigned capacity_;
    unsigned short blockSize_;
};

bool operator<(const String& a, const String& b);
