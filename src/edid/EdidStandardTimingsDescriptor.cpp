/*
 * Writes an empty standard timings descriptor and recognises one by its tag and fixed bytes.
 */
#include "edid/EdidStandardTimingsDescriptor.h"

#include "edid/EdidDescriptorIdentifier.h"

#include <cstring>

void EdidStandardTimingsDescriptor::initialize()
{
    std::memset(data_, 0, EdidDescriptorIdentifier::kDescriptorSize);
    data_[3] = EdidDescriptorIdentifier::kTagStandardTimings;
    data_[17] = 0x0A;
    // Needed after the zero fill, because a zero pair would read as 248 pixels at 60 Hz.
    for (unsigned i = 0; i < kTimingCount; ++i) {
        getStandardTiming(i).setUnused();
    }
}

bool EdidStandardTimingsDescriptor::isValid() const
{
    return data_[3] == EdidDescriptorIdentifier::kTagStandardTimings && data_[4] == 0 &&
           data_[17] == 0x0A;
}
