/*
 * Reads and changes single timing flags, or all three flag bytes at once, directly in the caller's
 * memory.
 */
#include "edid/EdidEstablishedTimings.h"

#include "edid/EdidBits.h"

namespace {

unsigned maskOf(unsigned timing)
{
    // Bits count down from the top: timing 10 is in byte 1 with mask 0x80 >> 2 = 0x20.
    return 0x80u >> (timing % 8);
}

}  // namespace

bool EdidEstablishedTimings::isTimingSupported(unsigned timing) const
{
    return timing < kTimingCount && (data_[timing / 8] & maskOf(timing)) != 0;
}

void EdidEstablishedTimings::setTimingSupported(unsigned timing, bool on)
{
    if (timing >= kTimingCount) {
        return;
    }
    EdidBits::set(&data_[timing / 8], maskOf(timing), on);
}

void EdidEstablishedTimings::setEverythingIsSupported()
{
    data_[0] = 0xFF;
    data_[1] = 0xFF;
    data_[2] = 0xFF;
}

void EdidEstablishedTimings::setNothingIsSupported()
{
    data_[0] = 0;
    data_[1] = 0;
    data_[2] = 0;
}

void EdidEstablishedTimings::setEveryNonManufacturerIsSupported()
{
    data_[0] = 0xFF;
    data_[1] = 0xFF;
    // Bit 7 is timing 16; the seven bits below it belong to the manufacturer and stay off.
    data_[2] = 0x80;
}
