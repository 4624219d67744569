/*
 * Writes and recognises the filler descriptor in place, in the caller's memory; isValid() looks at
 * the tag and the bytes after it, not at bytes 0 to 2.
 */
#include "edid/EdidDummyDescriptor.h"

#include "edid/EdidDescriptorIdentifier.h"

#include <cstring>

void EdidDummyDescriptor::initialize()
{
    std::memset(data_, 0, EdidDescriptorIdentifier::kDescriptorSize);
    data_[3] = EdidDescriptorIdentifier::kTagDummy;
}

bool EdidDummyDescriptor::isValid() const
{
    if (data_[3] != EdidDescriptorIdentifier::kTagDummy) {
        return false;
    }
    for (unsigned i = 4; i < EdidDescriptorIdentifier::kDescriptorSize; ++i) {
        if (data_[i] != 0) {
            return false;
        }
    }
    return true;
}
