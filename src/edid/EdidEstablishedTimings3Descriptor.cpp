/*
 * Sets up, checks and edits the descriptor in place in the caller's memory. A timing code carries
 * its own position, so no table is needed to find its flag.
 */
#include "edid/EdidEstablishedTimings3Descriptor.h"

#include "edid/EdidBits.h"
#include "edid/EdidDescriptorIdentifier.h"

#include <cstring>

void EdidEstablishedTimings3Descriptor::initialize()
{
    std::memset(data_, 0, EdidDescriptorIdentifier::kDescriptorSize);
    data_[3] = EdidDescriptorIdentifier::kTagEstablishedTimings3;
    data_[5] = kVersion;
}

bool EdidEstablishedTimings3Descriptor::isValid() const
{
    // 44 flags fill five bytes and the high nibble of the sixth, so the low nibble of byte 11 must
    // be zero.
    if (data_[3] != EdidDescriptorIdentifier::kTagEstablishedTimings3 || data_[5] != kVersion ||
        data_[4] != 0 || (data_[11] & 0x0Fu) != 0) {
        return false;
    }
    for (unsigned i = 12; i < EdidDescriptorIdentifier::kDescriptorSize; ++i) {
        if (data_[i] != 0) {
            return false;
        }
    }
    return true;
}

bool EdidEstablishedTimings3Descriptor::isKnown(EstablishedTiming_t timing)
{
    return (timing >> 4) <= kLastFlagByte && (timing & 0x0Fu) < 8;
}

bool EdidEstablishedTimings3Descriptor::isTimingSupported(EstablishedTiming_t timing) const
{
    // Code 0x23 is bit 3 of descriptor byte 6 + 2 = 8. isKnown() runs first and keeps the access
    // inside the six flag bytes.
    return isKnown(timing) && (data_[6 + (timing >> 4)] & (1u << (timing & 0x0Fu))) != 0;
}

void EdidEstablishedTimings3Descriptor::setTimingSupport(EstablishedTiming_t timing, bool on)
{
    if (isKnown(timing)) {
        EdidBits::set(&data_[6 + (timing >> 4)], 1u << (timing & 0x0Fu), on);
    }
}
