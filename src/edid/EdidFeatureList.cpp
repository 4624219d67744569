/*
 * Turns an EDID image into a line of capability words. generate() checks the image, then adds one
 * interface word, followed by the words taken from the CEA extension when there is one. The words
 * go through a Writer, which holds the cursor and the room left and hands both to addString(), so
 * the helpers need no length checks of their own.
 */
#include "edid/EdidFeatureList.h"

#include "edid/CeaExtension.h"

#include <cstdio>

namespace {

using Hdmi = CeaHdmiVendorSpecificDataBlock;
using Forum = CeaHdmiForumVendorSpecificDataBlock;

struct Writer
{
    char* cursor;
    unsigned room;

    void add(const char* word) { EdidFeatureList::addString(word, &cursor, &room); }
    void addIf(bool condition, const char* word)
    {
        if (condition) {
            add(word);
        }
    }
};

// The tests run from the most certain to the fallback and stop at the first match: analog,
// DisplayPort, HDMI by its vendor block, and DVI for a digital display with none of these.
void addInterface(Edid edid, Writer* out)
{
    const EdidBasicDisplayInfo display = edid.getBasicDisplayInfoConst();
    if (display.isAnalog()) {
        out->add("VGA");
        return;
    }
    // The interface field is defined from EDID 1.4 on, so older revisions must not be read as
    // DisplayPort.
    if (edid.getVersionInfoConst().getRevision() > 3 &&
        display.getDigitalInterface() == EdidBasicDisplayInfo::interfaceDisplayPort) {
        out->add("DP");
        return;
    }
    if (edid.hasCeaExtension()) {
        const CeaExtension cea(edid.getExtensionData());
        if (cea.getHdmiVendorSpecificDataBlock(0).isHeaderValid()) {
            out->add("HDMI");
            out->addIf(cea.getHdmiForumVendorSpecificDataBlock().isHeaderValid(), "HDMI2");
            return;
        }
    }
    out->add("DVI");
}

// Gives 0 when the block has no descriptors, which the caller takes as no audio word.
unsigned largestChannelCount(const CeaAudioDataBlock& audio)
{
    unsigned largest = 0;
    for (unsigned i = 0; i < audio.getDescriptorCount(); ++i) {
        const unsigned channels = audio.getDescriptor(i).getMaxChannelCount();
        largest = channels > largest ? channels : largest;
    }
    return largest;
}

void addCeaWords(const CeaExtension& cea, Writer* out)
{
    out->addIf(cea.isYCrCb444Supported(), "YUV444");
    out->addIf(cea.isYCrCb422Supported(), "YUV422");
    out->addIf(cea.hasExtendedDataBlock(CeaDataBlockBase::yCbCr420Video) ||
                   cea.hasExtendedDataBlock(CeaDataBlockBase::yCbCr420CapabilityMap),
               "YUV420");

    // The flags behind this view mean something only if the block's header is valid, hence the
    // test here and again before "3D".
    const Hdmi hdmi = cea.getHdmiVendorSpecificDataBlock(0);
    if (hdmi.isHeaderValid()) {
        out->addIf(hdmi.isColorDepthSupported(Hdmi::depth30), "DC30");
        out->addIf(hdmi.isColorDepthSupported(Hdmi::depth36), "DC36");
        out->addIf(hdmi.isColorDepthSupported(Hdmi::depth48), "DC48");
        out->addIf(hdmi.isYuvDeepColorSupported(), "YUVDC");
    }
    const Forum forum = cea.getHdmiForumVendorSpecificDataBlock();
    if (forum.isHeaderValid()) {
        out->addIf(forum.isDc420Supported(Forum::depth30), "YUV420_DC30");
        out->addIf(forum.isDc420Supported(Forum::depth36), "YUV420_DC36");
        out->addIf(forum.isDc420Supported(Forum::depth48), "YUV420_DC48");
    }

    const CeaAudioDataBlock audio = cea.getAudioDataBlock(0);
    const unsigned channels = audio.isValid() ? largestChannelCount(audio) : 0;
    if (channels > 0) {
        // At most 8 channels, but room for any count keeps every optimiser's
        // truncation check quiet.
        char word[sizeof("4294967295CH_AUD")];
        std::snprintf(word, sizeof(word), "%uCH_AUD", channels);
        out->add(word);
    }
    out->addIf(cea.hasExtendedDataBlock(CeaDataBlockBase::hdrStaticMetadata), "HDR");
    out->addIf(hdmi.isHeaderValid() && hdmi.is3dSupported(), "3D");
}

}  // namespace

unsigned EdidFeatureList::addString(const char* word, char** cursor, unsigned* room)
{
    // snprintf returns the full length without the zero, so a word fits only if needed is less
    // than the room. "DVI" needs 4: with room 5 the cursor moves by 4 and room 1 is left for the
    // zero; with room 4 the semicolon is cut and the room drops to 0.
    const int written = std::snprintf(*cursor, *room, "%s;", word);
    const unsigned needed = written > 0 ? static_cast<unsigned>(written) : 0u;
    if (needed < *room) {
        *cursor += needed;
        *room -= needed;
    } else {
        *cursor += *room;
        *room = 0;
    }
    return needed;
}

bool EdidFeatureList::generate(Edid edid, char* out, unsigned size)
{
    // Done before the image check so that a refusal leaves an empty text; with size 0 there is no
    // byte to write to.
    if (size != 0) {
        out[0] = 0;
    }
    if (!edid.isHeaderAndChecksumValid()) {
        return false;
    }
    Writer writer{out, size};
    addInterface(edid, &writer);
    if (edid.hasCeaExtension()) {
        addCeaWords(CeaExtension(edid.getExtensionData()), &writer);
    }
    return true;
}
