/*
 * Decides the kind of an 18-byte descriptor by successive tests: the first two bytes, then the
 * header, then the tag.
 */
#include "edid/EdidDescriptorIdentifier.h"

#include "edid/EdidDisplayDescriptorHeaderChecker.h"

EdidDescriptorIdentifier::DescriptorType_t EdidDescriptorIdentifier::getDescriptorType() const
{
    // These bytes are a detailed timing's pixel clock, which is non-zero for a real timing. They
    // must be tested first, since a timing has no display descriptor header or tag.
    if (data_[0] != 0 || data_[1] != 0) {
        return detailedTiming;
    }
    if (!EdidDisplayDescriptorHeaderChecker(data_).isValid()) {
        return invalid;
    }
    switch (data_[3]) {
        case kTagDummy:
            return dummy;
        // The three text tags give one result; a caller who needs to tell a name from a serial
        // number must read byte 3.
        case kTagMonitorName:
        case kTagAlphanumeric:
        case kTagSerialNumber:
            return string;
        case kTagEstablishedTimings3:
            return establishedTimings3;
        case kTagCvt3ByteCodes:
            return cvt3ByteCodes;
        case kTagColorManagement:
            return colorManagement;
        case kTagStandardTimings:
            return standardTimings;
        case kTagColorPoint:
            return colorPoint;
        case kTagRangeLimits:
            return rangeLimits;
        default:
            return invalid;  // manufacturer-specific
    }
}
