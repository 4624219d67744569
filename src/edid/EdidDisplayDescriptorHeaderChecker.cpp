/*
 * Accepts a header of three zero bytes followed by a tag that is at most 0x0F or listed in the
 * table.
 */
#include "edid/EdidDisplayDescriptorHeaderChecker.h"

namespace {

constexpr unsigned char kKnownTags[] = {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8, 0xF7, 0x10};

}  // namespace

bool EdidDisplayDescriptorHeaderChecker::isValid() const
{
    // In a detailed timing bytes 0 and 1 are the pixel clock, nonzero when valid.
    if (data_[0] != 0 || data_[1] != 0 || data_[2] != 0) {
        return false;
    }
    const unsigned char tag = data_[3];
    if (tag <= kLastManufacturerTag) {
        return true;
    }
    for (unsigned char known : kKnownTags) {
        if (tag == known) {
            return true;
        }
    }
    return false;
}
