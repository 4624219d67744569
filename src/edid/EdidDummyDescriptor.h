#pragma once

using EdidDummyDescriptorStorage_t = unsigned char;

// The descriptor that fills an unused place: tag 0x10, every other byte 0.
class EdidDummyDescriptor
{
public:
    explicit EdidDummyDescriptor(EdidDummyDescriptorStorage_t* data) : data_(data) {}

    void initialize();
    bool isValid() const;

private:
    EdidDummyDescriptorStorage_t* data_;
};
