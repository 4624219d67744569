#pragma once

#include "objecttree/PropertyDescriptor.h"
#include "runtime/Bx3ErrorCodes.h"

#include <vector>

class Property;

// Snapshots of properties in the order they were added, plus the result of
// reading the value of the most recent one.
class PropertyDescriptorList
{
public:
    PropertyDescriptorList();
    ~PropertyDescriptorList();

    // Name (cut to 63 characters), value text and flags of the property; the
    // result of reading the value becomes the list's error code.
    void addProperty(Property* property);
    // A descriptor from texts (the SET echo); the error code becomes 0.
    void addProperty(const char* name, const char* value, bool readOnly, bool isVirtual);
    void removePropertyByIndex(unsigned int index);
    // Empty, with error code 0, as a new list; the room for the descriptors
    // stays for the next ones.
    void clear();

    unsigned int getPropertyCount() const { return static_cast<unsigned int>(descriptors_.size()); }
    // Null when index is not below the count; valid until the list changes.
    PropertyDescriptor* getPropertyDescriptorByIndex(unsigned int index);
    const PropertyDescriptor* getPropertyDescriptorByIndex(unsigned int index) const;
    [[nodiscard]] Bx3ErrorCodes_t getErrorCode() const { return errorCode_; }

private:
    static void copyName(PropertyDescriptor& descriptor, const char* name);

    std::vector<PropertyDescriptor> descriptors_;
    Bx3ErrorCodes_t errorCode_;
};
