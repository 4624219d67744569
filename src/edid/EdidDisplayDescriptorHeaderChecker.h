#pragma once

using EdidDisplayDescriptorHeader_t = unsigned char;

// Tells whether the first bytes of an 18-byte descriptor form the header of
// a display descriptor (not a detailed timing).
class EdidDisplayDescriptorHeaderChecker
{
public:
    static constexpr unsigned char kLastManufacturerTag = 0x0F;

    explicit EdidDisplayDescriptorHeaderChecker(const EdidDisplayDescriptorHeader_t* data)
        : data_(data)
    {}

    bool isValid() const;

private:
    const EdidDisplayDescriptorHeader_t* data_;
};
