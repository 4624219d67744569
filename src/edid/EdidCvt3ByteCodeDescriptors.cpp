/*
 * Initialises and validates a descriptor holding several CVT codes, leaving the contents of each
 * code to its own class.
 */
#include "edid/EdidCvt3ByteCodeDescriptors.h"

#include "edid/EdidDescriptorIdentifier.h"

#include <cstring>

void EdidCvt3ByteCodeDescriptors::initialize()
{
    std::memset(data_, 0, EdidDescriptorIdentifier::kDescriptorSize);
    data_[3] = EdidDescriptorIdentifier::kTagCvt3ByteCodes;
    // Set after the memset; isValid() fails without it.
    data_[5] = kVersion;
    for (unsigned i = 0; i < kCodeCount; ++i) {
        getDescriptor(i).initialize();
    }
}

bool EdidCvt3ByteCodeDescriptors::isValid() const
{
    if (data_[5] != kVersion || data_[3] != EdidDescriptorIdentifier::kTagCvt3ByteCodes) {
        return false;
    }
    for (unsigned i = 0; i < kCodeCount; ++i) {
        // One code with reserved bits set rejects the whole descriptor, while unused codes left at
        // zero pass.
        if (!getDescriptor(i).isValid()) {
            return false;
        }
    }
    return true;
}
