/*
 * Checks what is read out of finished EDID images: the summary texts, the feature list, the
 * preferred resolution, the conversions to other connector kinds and the capability word.
 * factoryImage() supplies an image by its number; a test then compares the result with known
 * values or changes single bytes to reach another branch. An Edid is a view of the bytes in its
 * EdidImage, so an edit to the bytes shows in the next edid() call.
 */
#include "EdidImage.h"
#include "FactoryImages.h"
#include "edid/CeaExtension.h"
#include "edid/DisplayCapsExtractor.h"
#include "edid/EdidConverter.h"
#include "edid/EdidFeatureList.h"
#include "edid/EdidHeaderGenerator.h"
#include "edid/EdidPreferredResolutionFinder.h"
#include "edid/FactoryEdidGenerator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using factory_images::factoryImage;

using Finder = EdidPreferredResolutionFinder;

// The bytes must end in a zero, as the string is read up to it.
std::string text(const unsigned char* bytes)
{
    return reinterpret_cast<const char*>(bytes);
}

std::string resolutionOf(Edid edid)
{
    unsigned char out[EdidHeaderGenerator::kResolutionSize];
    EdidHeaderGenerator::getResolutionStr(edid, out);
    return text(out);
}

// Ignores the return value: a refused image gives an empty list, which the comparisons then show.
std::string featuresOf(Edid edid)
{
    char out[256];
    EdidFeatureList::generate(edid, out, sizeof(out));
    return out;
}

// What an EDID slot node shows for some factory images.
TEST(EdidSummaries, TextsOfFactoryImages)
{
    // The name is text stored in the image while the resolution is worked out, so the two may
    // differ: image 26 is named H720x480i59 and shown as 1440x480i60.05Hz. audioCount is the
    // number of names in the audio text.
    const struct
    {
        unsigned edid;
        const char* resolution;
        const char* audio;
        unsigned audioCount;
        const char* name;
        const char* info;
    } kCases[] = {
        {1, "640x480p60.00Hz", "", 0, "D640x480p60", "DVI;"},
        {44, "1920x1080p60.00Hz", "2chLPCM,8chLPCM,DD,DTS,AAC,DD+,DTS-HD,MLP,DST,WMAPro", 10,
         "Univ_HDMI_ALL", "HDMI;YUV444;YUV422;8CH_AUD;"},
        {26, "1440x480i60.05Hz", "2chLPCM", 1, "H720x480i59", "HDMI;YUV444;YUV422;2CH_AUD;"},
        {46, "720x480i30.03Hz", "", 0, "A720x480i59", "VGA;"},
        {129, "3840x2160p60.00Hz", "2chLPCM", 1, "H2_UHD_HDR",
         "HDMI;HDMI2;YUV420;DC30;DC36;YUVDC;YUV420_DC30;YUV420_DC36;2CH_AUD;HDR;"},
        {133, "5120x1440p29.97Hz", "2chLPCM,8chLPCM,DD,DTS,AAC,DD+,DTS-HD,MLP,DST,WMAPro", 10,
         "H5120x1440p30", "HDMI;HDMI2;8CH_AUD;HDR;"},
        {86, "1280x720p60.00Hz", "2chLPCM", 1, "H720p60_3D", "HDMI;YUV444;YUV422;2CH_AUD;3D;"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.edid);
        EdidImage image = factoryImage(c.edid);
        const Edid edid = image.edid();
        unsigned char manufacturer[EdidHeaderGenerator::kManufacturerSize];
        EdidHeaderGenerator::getManufacturer(edid, manufacturer);
        EXPECT_EQ(text(manufacturer), "BXR");
        EXPECT_EQ(resolutionOf(edid), c.resolution);
        unsigned char audio[EdidHeaderGenerator::kAudioSize];
        EXPECT_EQ(EdidHeaderGenerator::getAudioStr(edid, audio), c.audioCount);
        EXPECT_EQ(text(audio), c.audio);
        unsigned char name[EdidHeaderGenerator::kMonitorNameSize];
        EdidHeaderGenerator::getMonitorName(edid, name);
        EXPECT_EQ(text(name), c.name);
        EXPECT_EQ(featuresOf(edid), c.info);
    }
}

TEST(EdidSummaries, EveryFactoryImageFitsTheTextSizes)
{
    for (unsigned n = 1; n <= FactoryEdidDescriptors::kLastFactoryEdid; ++n) {
        EdidImage image = factoryImage(n);
        // One byte more than the text may use, as a guard against writing past kAudioSize.
        unsigned char audio[EdidHeaderGenerator::kAudioSize + 1];
        std::memset(audio, 0x5A, sizeof(audio));
        EdidHeaderGenerator::getAudioStr(image.edid(), audio);
        EXPECT_EQ(audio[EdidHeaderGenerator::kAudioSize], 0x5A) << n;
        EXPECT_FALSE(resolutionOf(image.edid()).empty()) << n;
        EXPECT_NE(featuresOf(image.edid()), "") << n;
    }
}

TEST(EdidSummaries, AnImageWithoutNameOrAudio)
{
    EdidImage image = factoryImage(1);
    // The 18-byte descriptors start at byte 54, so the fourth one is at 54 + 3 * 18 = 108. Its
    // byte 3 is the tag, which is 0xFC for a name.
    image.bytes[108 + 3] = 0xFE;  // the name becomes alphanumeric data
    unsigned char name[EdidHeaderGenerator::kMonitorNameSize] = {'x'};
    EdidHeaderGenerator::getMonitorName(image.edid(), name);
    EXPECT_EQ(text(name), "");
    unsigned char audio[EdidHeaderGenerator::kAudioSize] = {'x'};
    EXPECT_EQ(EdidHeaderGenerator::getAudioStr(image.edid(), audio), 0u);
    EXPECT_EQ(text(audio), "");
}

TEST(EdidFeatureList, RefusesAnInvalidImage)
{
    EdidImage image = factoryImage(44);
    image.bytes[200] ^= 0x01;  // the CEA checksum no longer holds
    char out[16] = "old";
    // Refusal empties the old text, provided there is room for the terminating zero; with size 0
    // nothing is written.
    EXPECT_FALSE(EdidFeatureList::generate(image.edid(), out, sizeof(out)));
    EXPECT_STREQ(out, "");
    char untouched = 'u';
    EXPECT_FALSE(EdidFeatureList::generate(image.edid(), &untouched, 0));
    EXPECT_EQ(untouched, 'u');
}

TEST(EdidFeatureList, ALongListIsCutWhereTheRoomEnds)
{
    EdidImage image = factoryImage(44);
    // The size includes the terminating zero: 10 leaves nine characters, "HDMI;YUV4". A list that
    // is cut still returns true, and the byte at out[size] stays untouched.
    const struct
    {
        unsigned size;
        const char* text;
    } kCases[] = {{1, ""},           {5, "HDMI"},         {6, "HDMI;"},
                  {10, "HDMI;YUV4"}, {12, "HDMI;YUV444"}, {13, "HDMI;YUV444;"}};
    for (const auto& c : kCases) {
        char out[32];
        std::memset(out, 0x5A, sizeof(out));
        EXPECT_TRUE(EdidFeatureList::generate(image.edid(), out, c.size));
        EXPECT_STREQ(out, c.text) << c.size;
        EXPECT_EQ(out[c.size], 0x5A) << c.size;
    }
}

TEST(EdidFeatureList, AddStringMovesTheCursor)
{
    char out[8];
    char* cursor = out;
    unsigned room = sizeof(out);
    // The return value is the length wanted, text plus separator, whatever the room. After "DVI;"
    // four bytes are left. "HDMI;" wants five characters, but three of them and the terminating
    // zero use up the room, so the cursor reaches out + 8. A further call writes nothing.
    EXPECT_EQ(EdidFeatureList::addString("DVI", &cursor, &room), 4u);
    EXPECT_EQ(cursor, out + 4);
    EXPECT_EQ(room, 4u);
    EXPECT_EQ(EdidFeatureList::addString("HDMI", &cursor, &room), 5u);
    EXPECT_EQ(cursor, out + 8);
    EXPECT_EQ(room, 0u);
    EXPECT_STREQ(out, "DVI;HDM");
    EXPECT_EQ(EdidFeatureList::addString("HDR", &cursor, &room), 4u);
    EXPECT_EQ(room, 0u);
    EXPECT_STREQ(out, "DVI;HDM");
}

TEST(EdidPreferredResolutionFinder, NthDetailedTiming)
{
    EdidImage image = factoryImage(44);
    // The blanking tells timings 0 and 1 apart, which both have 1920 active pixels. An index past
    // the last timing falls back to the first one: 3 and 255 give a blanking of 280, as 0 does.
    const struct
    {
        unsigned n;
        unsigned hActive;
        unsigned hBlank;
    } kCases[] = {{0, 1920, 280}, {1, 1920, 720}, {2, 1280, 370}, {3, 1920, 280}, {255, 1920, 280}};
    for (const auto& c : kCases) {
        const EdidDetailedTimingDescriptor dtd =
            Finder::findNthDtd(image.edid(), static_cast<unsigned char>(c.n));
        EXPECT_EQ(dtd.getHorizontalAddressablePixelCnt(), c.hActive) << c.n;
        EXPECT_EQ(dtd.getHorizontalBlankingPixelCnt(), c.hBlank) << c.n;
    }
    EdidImage empty;
    empty.edid().initialize();
    // Even an image without timings gives the first descriptor, at byte 54; its preferred
    // resolution is zero.
    EXPECT_EQ(Finder::findNthDtd(empty.edid(), 0).getDataRaw(), empty.at(54));
    const Finder::Resolution_t none = Finder::getPreferredResolution(empty.edid());
    EXPECT_EQ(none.hActive, 0);
    EXPECT_EQ(none.refreshRate, 0.0f);
}

// A detailed timing reference at the head of the format preference.
TEST(EdidPreferredResolutionFinder, PreferenceNamesADetailedTiming)
{
    EdidImage image = factoryImage(95);  // 2560x1440, then 640x480; neither has a VIC
    const Finder::Resolution_t r = Finder::getPreferredResolution(image.edid());
    EXPECT_EQ(r.hActive, 2560);
    EXPECT_EQ(r.vActive, 1440);
    EXPECT_EQ(r.vic, 0);
    EXPECT_EQ(r.hFrontPorch, 48);
    EXPECT_EQ(r.hSyncWidth, 32);
    EXPECT_EQ(r.hBackPorch, 80);
    // The back porch is what remains of the blanking after front porch and sync: 41 - 3 - 5 = 33
    // lines.
    EXPECT_EQ(r.vBackPorch, 41 - 3 - 5);
}

TEST(EdidPreferredResolutionFinder, TheRulesInTheirOrder)
{
    // A DisplayID section without a preferred timing does not decide: the
    // format preference names VIC 1.
    EdidImage image = factoryImage(133);
    // The top bit of this byte in the DisplayID block marks the timing as preferred.
    image.bytes[256 + 0x1D] &= 0x7F;
    Finder::Resolution_t r = Finder::getPreferredResolution(image.edid());
    EXPECT_EQ(r.hActive, 640);
    EXPECT_EQ(r.vic, 1);

    // Without a format preference, a CEA block without native format gives
    // its first short video descriptor.
    CeaExtension cea(image.at(128));
    unsigned char* preference =
        cea.getExtendedDataBlock(CeaDataBlockBase::videoFormatPreference, 0);
    ASSERT_NE(preference, nullptr);
    // Byte 1 of the block is its extended tag. The length in byte 0 stays, so the blocks behind it
    // are still found.
    preference[1] = 0x20;  // another extended tag
    r = Finder::getPreferredResolution(image.edid());
    EXPECT_EQ(r.vic, 1);

    // With a native format the first detailed timing decides.
    cea.setNativeFormatCount(1);
    r = Finder::getPreferredResolution(image.edid());
    EXPECT_EQ(r.hActive, 640);
    // Both rules give 640 pixels here. The VIC tells them apart: 1 from the video descriptor, 0
    // from a detailed timing.
    EXPECT_EQ(r.vic, 0);
}

TEST(EdidPreferredResolutionFinder, Producers)
{
    Finder::Resolution_t r = Finder::getResolutionFromVic(5);  // 1080i60
    EXPECT_EQ(r.vActive, 1080);
    EXPECT_TRUE(r.interlaced);
    EXPECT_EQ(r.vic, 5);
    // An unknown VIC is kept in the result while the size and rate stay zero.
    r = Finder::getResolutionFromVic(200);
    EXPECT_EQ(r.hActive, 0);
    EXPECT_EQ(r.refreshRate, 0.0f);
    EXPECT_EQ(r.vic, 200);
    r = Finder::getResolutionFromDeatiledTiming(nullptr);
    EXPECT_EQ(r.hActive, 0);
    // A descriptor keeps the lines of one field.
    EdidImage image = factoryImage(36);  // 1080i60
    r = Finder::getResolutionFromDtd(EdidDetailedTimingDescriptor(image.at(54)));
    EXPECT_EQ(r.vActive, 540);
    EXPECT_TRUE(r.interlaced);
    // A sink's inconsistent blanking gives a zero back porch.
    const FactoryDetailedTimings::DetailedTiming_t odd = {640, 10, 16, 96, 480, 1, 10, 2, 2518, 0};
    // Horizontally 10 - 16 - 96 = -102 and vertically 1 - 10 - 2 = -11; neither may wrap round to
    // a large value.
    r = Finder::getResolutionFromDeatiledTiming(&odd);
    EXPECT_EQ(r.hBackPorch, 0);
    EXPECT_EQ(r.vBackPorch, 0);
}

TEST(EdidConverter, AnalogAndDviDropTheCeaBlock)
{
    EdidImage image = factoryImage(44);
    EdidConverter::toAnalog(image.edid());
    // Byte 20 describes the input, and a clear top bit means analog. Byte 126 counts the
    // extensions.
    EXPECT_EQ(image.bytes[20], 0x06);
    EXPECT_EQ(image.bytes[126], 0);
    const unsigned char zero[128] = {};
    EXPECT_EQ(std::memcmp(image.at(128), zero, 128), 0);
    EXPECT_TRUE(image.edid().isHeaderAndChecksumValid());
    EXPECT_EQ(featuresOf(image.edid()), "VGA;");

    image = factoryImage(133);
    EdidConverter::toDvi(image.edid());
    EXPECT_EQ(image.bytes[126], 0);
    EXPECT_EQ(image.bytes[256], 0x70);  // the uncounted DisplayID block stays
    EXPECT_EQ(featuresOf(image.edid()), "DVI;");

    // toDp and toHdmi leave this HDMI image unchanged, byte for byte.
    const EdidImage original = factoryImage(44);
    image = original;
    EdidConverter::toDp(image.edid());
    EdidConverter::toHdmi(image.edid());
    EXPECT_EQ(std::memcmp(image.bytes, original.bytes, Edid::kSize), 0);
}

TEST(DisplayCapsExtractor, CapabilityWords)
{
    using Caps = DisplayCapsExtractor;
    // One bit per sample rate sits above kSampleRateShift; 0x7F sets seven of them.
    const std::uint32_t hdmiAll = Caps::kValid | Caps::kYCbCr444 | Caps::kYCbCr422 |
                                  Caps::kCeaRevisionAbove2 | Caps::kBasicAudio | Caps::kSupportsAi |
                                  (0x7Fu << Caps::kSampleRateShift);
    EXPECT_EQ(Caps::extract(factoryImage(44).edid()), hdmiAll);
    EdidImage deep = factoryImage(45);
    EXPECT_EQ(Caps::extract(deep.edid()),
              hdmiAll | Caps::kDeepColor30 | Caps::kDeepColor36 | Caps::kDeepColorY444);
    EXPECT_EQ(Caps::extract(factoryImage(1).edid()), Caps::kValid);
    // 2-channel PCM at 32, 44.1 and 48 kHz only.
    EXPECT_EQ(Caps::extract(factoryImage(42).edid()) >> Caps::kSampleRateShift & 0x7Fu, 0x07u);
    EdidImage broken = factoryImage(44);
    broken.bytes[0] = 0x01;
    // A damaged header gives 0, without even kValid.
    EXPECT_EQ(Caps::extract(broken.edid()), 0u);
}

}  // namespace
