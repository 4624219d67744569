#include "runtime/Buffer.h"

#include <cstring>

BufferOverflowHandler* Buffer::overflowHandler = nullptr;

namespace {
// Where writes beyond the end of any buffer go; cleared before each use.
unsigned char spareByte = 0;
}  // namespace

Buffer::Buffer(unsigned int size) : m_size(size), m_data(new unsigned char[size]()) {}

Buffer::Buffer(const Buffer& other) : m_size(other.m_size), m_data(new unsigned char[other.m_size])
{
    memcpy(m_data, other.m_data, m_size);
}

Buffer::~Buffer()
{
    delete[] m_data;
}

unsigned char& Buffer::operator[](unsigned int index)
{
    if (index < m_size) {
        return m_data[index];
    }
    handleOverflow(index);
    spareByte = 0;
    return spareByte;
}

unsigned char Buffer::operator[](unsigned int index) const
{
    if (index < m_size) {
        return m_data[index];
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
