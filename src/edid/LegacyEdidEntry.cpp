#include "edid/LegacyEdidEntry.h"

#include "edid/EdidStringDescriptor.h"

#include <algorithm>

unsigned LegacyEdidEntry::getHdmiVics(unsigned char* vics) const
{
    if (hdmiVic == 0) {
        return 0;
    }
    if (hdmiVic != kUniversalList) {
        vics[0] = hdmiVic;
        return 1;
    }
    for (unsigned i = 0; i < kUniversalHdmiVicCount; ++i) {
        vics[i] = static_cast<unsigned char>(i + 1);
    }
    return kUniversalHdmiVicCount;
}

std::uint16_t LegacyEdidEntry::getLargestDescriptorClock() const
{
    std::uint16_t largest = 0;
    for (const auto& timing : timings) {
        if (FactoryDetailedTimings::fitsDetailedTimingDescriptor(timing)) {
            largest = std::max(largest, timing.pixelClock);
        }
    }
    return largest;
}

// One table pads its names with zeros, the other with spaces; a name is
// what comes before the first zero, without trailing spaces, cut to what a
// monitor-name descriptor holds.
void LegacyEdidEntry::setName(const unsigned char* field)
{
    unsigned length = 0;
    while (length < EdidStringDescriptor::kMaxLength && field[length] != 0) {
        ++length;
    }
    while (length > 0 && field[length - 1] == ' ') {
        --length;
    }
    std::copy(field, field + length, name);
    name[length] = 0;
}
