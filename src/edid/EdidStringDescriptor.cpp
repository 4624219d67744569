/*
 * Reads and writes a text descriptor in place, through a pointer it does not own. Byte 3 holds the
 * tag that tells the kind of text, bytes 0-2 and 4 must be zero, and the text fills bytes 5-17.
 * initialize sets up the header and an empty text; loadFromString then replaces the text alone, so
 * a fresh descriptor needs both.
 */
#include "edid/EdidStringDescriptor.h"

#include "edid/EdidDescriptorIdentifier.h"

#include <cstring>

namespace {

constexpr unsigned kTextOffset = 5;
constexpr unsigned char kEnd = 0x0A;
constexpr unsigned char kPad = 0x20;

}  // namespace

EdidStringDescriptor::DescriptorType_t EdidStringDescriptor::getType() const
{
    switch (data_[3]) {
        case EdidDescriptorIdentifier::kTagSerialNumber:
            return serialNumber;
        case EdidDescriptorIdentifier::kTagAlphanumeric:
            return alphanumericData;
        case EdidDescriptorIdentifier::kTagMonitorName:
            return monitorName;
        default:
            return otherType;
    }
}

void EdidStringDescriptor::setType(DescriptorType_t type)
{
    switch (type) {
        case serialNumber:
            data_[3] = EdidDescriptorIdentifier::kTagSerialNumber;
            break;
        case alphanumericData:
            data_[3] = EdidDescriptorIdentifier::kTagAlphanumeric;
            break;
        case monitorName:
            data_[3] = EdidDescriptorIdentifier::kTagMonitorName;
            break;
        // otherType has no tag of its own, so the tag byte keeps its former value.
        default:
            break;
    }
}

bool EdidStringDescriptor::isValid() const
{
    return data_[0] == 0 && data_[1] == 0 && data_[2] == 0 && data_[4] == 0 &&
           getType() != otherType;
}

void EdidStringDescriptor::initialize(DescriptorType_t type)
{
    data_[0] = 0;
    data_[1] = 0;
    data_[2] = 0;
    data_[4] = 0;
    setType(type);
    data_[kTextOffset] = kEnd;
    std::memset(data_ + kTextOffset + 1, kPad, kMaxLength - 1);
}

bool EdidStringDescriptor::loadFromString(const char* text)
{
    // Looks at no more than 14 characters: enough to tell a text that fits from one too long,
    // which is refused before a byte changes.
    const std::size_t length = strnlen(text, kMaxLength + 1);
    if (length > kMaxLength) {
        return false;
    }
    std::memset(data_ + kTextOffset, kPad, kMaxLength);
    std::memcpy(data_ + kTextOffset, text, length);
    // A text of 13 characters fills the field and gets no line feed; "ABC" gets one in byte 8.
    if (length < kMaxLength) {
        data_[kTextOffset + length] = kEnd;
    }
    return true;
}

bool EdidStringDescriptor::loadFromString(const unsigned char* text)
{
    return loadFromString(reinterpret_cast<const char*>(text));
}

void EdidStringDescriptor::printString(unsigned char* out) const
{
    unsigned i = 0;
    while (i < kMaxLength && data_[kTextOffset + i] != kEnd) {
        out[i] = data_[kTextOffset + i];
        ++i;
    }
    out[i] = 0;
}
