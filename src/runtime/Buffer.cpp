/*
 * Owns a fixed-size heap array and carries on after an index out of range: once the handler
 * returns, a write is lost in the spare byte and a const read yields 0. Access through the pointer
 * conversions bypasses this check.
 */
#include "runtime/Buffer.h"

#include <cstring>

BufferOverflowHandler* Buffer::overflowHandler = nullptr;

namespace {
// Where writes beyond the end of any buffer go; cleared before each use.
unsigned char spareByte = 0;
}  // namespace

Buffer::Buffer(unsigned int size) : size_(size), data_(new unsigned char[size]()) {}

Buffer::Buffer(const Buffer& other) : size_(other.size_), data_(new unsigned char[other.size_])
{
    memcpy(data_, other.data_, size_);
}

Buffer::~Buffer()
{
    delete[] data_;
}

unsigned char& Buffer::operator[](unsigned int index)
{
    if (index < size_) {
        return data_[index];
    }
    handleOverflow(index);
    // The byte is shared by all buffers, so a value left by an earlier stray write must not show
    // up here.
    spareByte = 0;
    return spareByte;
}

unsigned char Buffer::operator[](unsigned int index) const
{
    if (index < size_) {
        return data_[index];
    }
    handleOverflow(index);
    return 0;
}

void Buffer::setOverflowHandler(BufferOverflowHandler* handler)
{
    overflowHandler = handler;
}

void Buffer::handleOverflow(unsigned int index) const
{
    if (overflowHandler != nullptr) {
        overflowHandler->onBufferOverflow(*this, index);
    }
}
