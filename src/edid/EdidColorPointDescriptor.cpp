/*
 * Writes and recognises the fixed parts of a colour point descriptor: tag and trailing padding.
 */
#include "edid/EdidColorPointDescriptor.h"

#include "edid/EdidDescriptorIdentifier.h"

#include <cstring>

void EdidColorPointDescriptor::initialize()
{
    std::memset(data_, 0, EdidDescriptorIdentifier::kDescriptorSize);
    data_[3] = EdidDescriptorIdentifier::kTagColorPoint;
    // Bytes 15-17 are a line feed and two spaces, and isValid() demands exactly these.
    data_[15] = 0x0A;
    data_[16] = 0x20;
    data_[17] = 0x20;
    // Must follow the memset, which would erase the white points' initial state.
    getWhitePoint(0).initialize();
    getWhitePoint(1).initialize();
}

bool EdidColorPointDescriptor::isValid() const
{
    return data_[3] == EdidDescriptorIdentifier::kTagColorPoint && data_[4] == 0 &&
           data_[15] == 0x0A && data_[16] == 0x20 && data_[17] == 0x20;
}
