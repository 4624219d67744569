/*
 * Builds, checks and accesses an 18-byte colour management descriptor, whose 16-bit coefficients
 * are stored low byte first. A new descriptor needs initialize() before the channel setters, since
 * it clears them.
 */
#include "edid/EdidColorManagementDataDescriptor.h"

#include "edid/EdidBits.h"
#include "edid/EdidDescriptorIdentifier.h"

#include <cstring>

void EdidColorManagementDataDescriptor::initialize()
{
    // Clearing comes first, as it would otherwise wipe the tag and version.
    std::memset(data_, 0, EdidDescriptorIdentifier::kDescriptorSize);
    data_[3] = EdidDescriptorIdentifier::kTagColorManagement;
    data_[5] = kVersion;
}

bool EdidColorManagementDataDescriptor::isValid() const
{
    // Checks only the tag, the reserved byte and the version; any coefficient values pass.
    return data_[3] == EdidDescriptorIdentifier::kTagColorManagement && data_[4] == 0 &&
           data_[5] == kVersion;
}

std::uint16_t EdidColorManagementDataDescriptor::coefficient(unsigned offset) const
{
    return EdidBits::le16(data_ + offset);
}

void EdidColorManagementDataDescriptor::setChannel(unsigned offset, std::uint16_t a3,
                                                   std::uint16_t a2)
{
    EdidBits::setLe16(data_ + offset, a3);
    // a2 follows directly after the two bytes of a3.
    EdidBits::setLe16(data_ + offset + 2, a2);
}
