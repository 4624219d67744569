#pragma once

using EdidStringDescriptorStorage_t = unsigned char;

// A text descriptor (serial number, alphanumeric data or monitor name):
// up to 13 characters in bytes 5-17, a shorter text ended by a line feed
// and padded with spaces.
class EdidStringDescriptor
{
public:
    static constexpr unsigned kMaxLength = 13;
    // printString writes up to 13 characters and a NUL.
    static constexpr unsigned kPrintSize = kMaxLength + 1;

    enum DescriptorType_t : unsigned char {
        otherType = 0,
        serialNumber = 1,
        alphanumericData = 2,
        monitorName = 3,
    };

    explicit EdidStringDescriptor(EdidStringDescriptorStorage_t* data) : data_(data) {}

    DescriptorType_t getType() const;
    void setType(DescriptorType_t type);
    bool isValid() const;
    void initialize(DescriptorType_t type);
    bool loadFromString(const char* text);
    bool loadFromString(const unsigned char* text);
    void printString(unsigned char* out) const;
    unsigned char* getData() const { return data_ + 5; }

private:
    EdidStringDescriptorStorage_t* data_;
};
