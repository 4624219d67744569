/*
 * Collects copies of names, value texts and flags, so they can be read later without going back to
 * the properties. Both addProperty forms fill a local descriptor and move it to the end of the
 * list. Each add overwrites the error code, so it has to be read before the next add if a failure
 * matters; removing an entry leaves it as it was.
 */
#include "objecttree/PropertyDescriptorList.h"

#include "objecttree/Property.h"

#include <cstring>

PropertyDescriptorList::PropertyDescriptorList() : errorCode_(BX3_OK) {}

PropertyDescriptorList::~PropertyDescriptorList() = default;

void PropertyDescriptorList::copyName(PropertyDescriptor& descriptor, const char* name)
{
    if (name == nullptr) {
        name = "";
    }
    std::strncpy(descriptor.name, name, PropertyDescriptor::kNameSize - 1);
    descriptor.name[PropertyDescriptor::kNameSize - 1] = '\0';
}

void PropertyDescriptorList::addProperty(Property* property)
{
    if (property == nullptr) {
        // The list itself does not grow here.
        errorCode_ = BX3_INTERNAL_ERROR;
        return;
    }
    PropertyDescriptor descriptor;
    copyName(descriptor, property->getName());
    // A failed read is only recorded: the descriptor is still appended below.
    errorCode_ = property->getValueText(descriptor.value);
    descriptor.readOnly = property->isReadOnly();
    descriptor.isVirtual = property->isVirtual();
    descriptor.filterForbiddenCharacters = property->filterForbiddenCharacters();
    descriptors_.push_back(std::move(descriptor));
}

void PropertyDescriptorList::addProperty(const char* name, const char* value, bool readOnly,
                                         bool isVirtual)
{
    PropertyDescriptor descriptor;
    copyName(descriptor, name);
    descriptor.value = value != nullptr ? value : "";
    descriptor.readOnly = readOnly;
    descriptor.isVirtual = isVirtual;
    descriptors_.push_back(std::move(descriptor));
    errorCode_ = BX3_OK;
}

void PropertyDescriptorList::removePropertyByIndex(unsigned int index)
{
    if (index < descriptors_.size()) {
        // Later entries move down by one: after removing index 1 of three, the former index 2 is
        // found at 1.
        descriptors_.erase(descriptors_.begin() + index);
    }
}

void PropertyDescriptorList::clear()
{
    descriptors_.clear();
    errorCode_ = BX3_OK;
}

PropertyDescriptor* PropertyDescriptorList::getPropertyDescriptorByIndex(unsigned int index)
{
    return index < descriptors_.size() ? &descriptors_[index] : nullptr;
}

const PropertyDescriptor* PropertyDescriptorList::getPropertyDescriptorByIndex(
    unsigned int index) const
{
    return index < descriptors_.size() ? &descriptors_[index] : nullptr;
}
