#pragma once

#include "edid/CeaAudioDataBlock.h"
#include "edid/Edid.h"
#include "edid/EdidStringDescriptor.h"

// The short texts an EDID slot shows: manufacturer, preferred resolution,
// monitor name and audio formats. Stateless; each text is cut to what its
// output size below can hold, so the caller's buffer of that size always
// ends with a zero.
class EdidHeaderGenerator
{
public:
    static constexpr unsigned kManufacturerSize = 4;
    static constexpr unsigned kResolutionSize = 20;
    static constexpr unsigned kMonitorNameSize = EdidStringDescriptor::kPrintSize;
    // Ten "8chLPCM" names, nine commas and the zero.
    static constexpr unsigned kAudioSize =
        CeaAudioDataBlock::kMaxDescriptors * CeaShortAudioDescriptor::kFormatTextSize;

    static void getManufacturer(Edid edid, unsigned char* out);
    // "%ux%u%c%.2fHz", e.g. 1920x1080p60.00Hz.
    static void getResolutionStr(Edid edid, unsigned char* out);
    // The first monitor-name descriptor of the base block; "" without one.
    static void getMonitorName(Edid edid, unsigned char* out);
    // The same over the 128 bytes of a base block alone.
    static void getMonitorName(const unsigned char* baseBlock, unsigned char* out);
    // The formats of the first audio data block, comma-separated; gives
    // their number, 0 (and "") without such a block.
    static unsigned getAudioStr(Edid edid, unsigned char* out);
};
