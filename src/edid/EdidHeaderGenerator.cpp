/*
 * Makes the short texts for one EDID, each into a buffer of the caller that must have the size
 * given for it in the class. The texts are independent of each other; monitor name and audio start
 * from an empty string, so an early return still leaves a valid text.
 */
#include "edid/EdidHeaderGenerator.h"

#include "edid/CeaExtension.h"
#include "edid/EdidDescriptorIdentifier.h"
#include "edid/EdidPreferredResolutionFinder.h"

#include <cstdio>

void EdidHeaderGenerator::getManufacturer(Edid edid, unsigned char* out)
{
    edid.getVendorInfoConst().printManufacturerName(out);
}

void EdidHeaderGenerator::getResolutionStr(Edid edid, unsigned char* out)
{
    const EdidPreferredResolutionFinder::Resolution_t r =
        EdidPreferredResolutionFinder::getPreferredResolution(edid);
    // snprintf cuts at 20 bytes with the zero counted; 1920x1080p60.00Hz takes 17 characters and
    // fits.
    std::snprintf(reinterpret_cast<char*>(out), kResolutionSize, "%ux%u%c%.2fHz",
                  static_cast<unsigned>(r.hActive), static_cast<unsigned>(r.vActive),
                  r.interlaced ? 'i' : 'p', static_cast<double>(r.refreshRate));
}

void EdidHeaderGenerator::getMonitorName(Edid edid, unsigned char* out)
{
    getMonitorName(edid.getData(), out);
}

void EdidHeaderGenerator::getMonitorName(const unsigned char* baseBlock, unsigned char* out)
{
    // The descriptors follow each other from byte 54 at 18 bytes each, so the second starts at
    // byte 72.
    constexpr unsigned kFirstDescriptor = 54;
    out[0] = 0;
    for (unsigned i = 0; i < Edid::kDescriptorCount; ++i) {
        // The views take plain pointers; these two only read.
        unsigned char* descriptor = const_cast<unsigned char*>(
            baseBlock + kFirstDescriptor + i * EdidDescriptorIdentifier::kDescriptorSize);
        const EdidStringDescriptor text(descriptor);
        // A string descriptor can also hold other text, such as a serial number, so both the kind
        // and the string's own type must match.
        if (EdidDescriptorIdentifier(descriptor).getDescriptorType() ==
                EdidDescriptorIdentifier::string &&
            text.getType() == EdidStringDescriptor::monitorName) {
            text.printString(out);
            return;
        }
    }
}

unsigned EdidHeaderGenerator::getAudioStr(Edid edid, unsigned char* out)
{
    out[0] = 0;
    if (!edid.hasCeaExtension()) {
        return 0;
    }
    const CeaExtension cea(edid.getExtensionData());
    if (!cea.hasDataBlock(CeaDataBlockBase::audio)) {
        return 0;
    }
    const CeaAudioDataBlock audio = cea.getAudioDataBlock(0);
    const unsigned count = audio.getDescriptorCount();
    char* cursor = reinterpret_cast<char*>(out);
    for (unsigned i = 0; i < count; ++i) {
        if (i > 0) {
            *cursor++ = ',';
        }
        // The returned length moves the cursor to the end of the name, where the next comma or the
        // final zero goes.
        cursor += audio.getDescriptor(i).printFormatCodeStr(cursor);
    }
    *cursor = 0;
    return count;
}
