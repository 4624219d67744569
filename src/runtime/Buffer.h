#pragma once

class Buffer;

class BufferOverflowHandler
{
public:
    virtual ~BufferOverflowHandler() = default;
    virtual void onBufferOverflow(const Buffer& buffer, unsigned int index) = 0;
};

// A zero-filled byte array whose index operator checks the range: an index
// beyond the size reports to the process-wide handler and lands on a spare
// byte instead of foreign memory.
class Buffer
{
public:
    explicit Buffer(unsigned int size);
    Buffer(const Buffer& other);
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer();

    unsigned int size() const { return size_; }

    operator unsigned char*() { return data_; }
    operator const unsigned char*() const { return data_; }

    unsigned char& operator[](unsigned int index);
    unsigned char operator[](unsigned int index) const;
    // Without these, buffer[0] is ambiguous against the pointer conversion;
    // a negative index becomes a huge one and is caught as an overflow.
    unsigned char& operator[](int index) { return (*this)[static_cast<unsigned int>(index)]; }
    unsigned char operator[](int index) const { return (*this)[static_cast<unsigned int>(index)]; }

    // Set before buffers are used; null removes the handler.
    static void setOverflowHandler(BufferOverflowHandler* handler);

private:
    void handleOverflow(unsigned int index) const;

    static BufferOverflowHandler* overflowHandler;

    unsigned int size_;
    unsigned char* data_;
};
