/*
 * Checks the catalogue of factory EDID entries and display timings against numbers written out by
 * hand. An entry number leads to a name, a feature word, a factory number and a list of timings;
 * each timing number in that list leads to a record with sizes, blanking and clock. Some tests
 * probe single look-ups at and past their bounds, others walk whole ranges and hold the tables
 * against each other, and the last one splits the feature word into its fields.
 */
#include "FactoryImages.h"
#include "edid/FactoryDetailedTimings.h"
#include "edid/FactoryEdidDescriptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

namespace {

using factory_images::factoryEntry;

using Descriptors = FactoryEdidDescriptors;
using Timings = FactoryDetailedTimings;
using Features = FactoryEdidFeatures;

// The empty record is the one without a pixel clock (a memcmp with the
// invalid record would compare its padding byte too).
bool isEmpty(const Timings::DetailedTiming_t* record)
{
    return record->pixelClock == 0;
}

// Needs a list that ends with kNoTiming, as the loop has no other bound; the look-ups must
// therefore return a terminated list even for unknown entries.
unsigned listLength(const Descriptors::TimingAndColorspace_t* list)
{
    unsigned n = 0;
    while (list[n].timing != Timings::kNoTiming) {
        ++n;
    }
    return n;
}

// Every look-up at and past its bounds answers its empty value.
TEST(FactoryCatalogue, EntryLookupsAtTheirBounds)
{
    // 138 is the last entry and 139 the first number past the end. The test entries 137 and 138
    // carry the same factory number 0xFFFFFFFF as unknown entries, so that value alone does not
    // show that an entry is missing.
    const struct
    {
        unsigned edid;
        const char* name;
        std::uint16_t features;
        std::uint32_t factoryNumber;
        unsigned timings;
    } kCases[] = {
        {0, "", 0, 0, 0},
        {1, "D640x480p60", 0x0002, 1, 1},
        {44, "Univ_HDMI_ALL", 0x068C, 48, 3},
        {136, "H7680x1080p60", 0xC086, 153, 2},
        {137, "Test4DtdHdmi", 0x0644, 0xFFFFFFFF, 4},
        {138, "Test4DtdDvi", 0x0002, 0xFFFFFFFF, 4},
        {139, "", 0, 0xFFFFFFFF, 0},
        {255, "", 0, 0xFFFFFFFF, 0},
        {0xFFFFFFFF, "", 0, 0xFFFFFFFF, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.edid);
        EXPECT_STREQ(Descriptors::getName(factoryEntry(c.edid)), c.name);
        EXPECT_EQ(Descriptors::getFeatures(factoryEntry(c.edid)).getWord(), c.features);
        EXPECT_EQ(Descriptors::getFactoryIndex(factoryEntry(c.edid)), c.factoryNumber);
        EXPECT_EQ(listLength(Descriptors::getTimings(factoryEntry(c.edid))), c.timings);
    }
}

TEST(FactoryCatalogue, TimingLookupsAtTheirBounds)
{
    // getTimingInfo gives a record for each known timing, getDetailedTiming only for one that fits
    // an 18-byte descriptor. So 104 is known but has no descriptor form, and from 188 on both
    // answer with the empty record.
    const struct
    {
        unsigned timing;
        bool descriptorForm;
        bool known;
        CeaVic_t vic;
    } kCases[] = {
        {0, true, true, 1},     {104, false, true, 93}, {118, true, true, 107},
        {119, true, true, 0},   {167, true, true, 5},   {187, false, true, 0},
        {188, false, false, 0}, {200, false, false, 0}, {254, false, false, 0},
        {255, false, false, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.timing);
        const auto t = static_cast<Timings::Timing_t>(c.timing);
        EXPECT_EQ(isEmpty(Timings::getDetailedTiming(t)), !c.descriptorForm);
        EXPECT_EQ(isEmpty(Timings::getTimingInfo(t)), !c.known);
        EXPECT_EQ(Timings::getVic(t), c.vic);
        EXPECT_EQ(Timings::getHdmiVic(t), 0 + (c.timing == 104 ? 3 : 0));
    }
    const Timings::DetailedTiming_t* uhd = Timings::getTimingInfo(104);
    EXPECT_EQ(uhd->hActive, 3840);
    EXPECT_EQ(uhd->vActive, 2160);
    // Clocks are in units of 10 kHz: 29700 stands for 297 MHz.
    EXPECT_EQ(uhd->pixelClock, 29700);
}

TEST(FactoryCatalogue, VicToTimingAtItsBounds)
{
    // 255 is the answer for a VIC without a timing. The mapping has no fixed offset: VIC 5 gives
    // timing 4, VIC 8 gives 8 and VIC 9 gives 10.
    const struct
    {
        unsigned vic;
        unsigned timing;
    } kCases[] = {{0, 255},  {1, 0},     {5, 4},     {8, 8},     {9, 10},    {12, 14},
                  {13, 16},  {16, 19},   {23, 28},   {24, 31},   {27, 36},   {28, 39},
                  {97, 108}, {107, 118}, {108, 255}, {127, 255}, {128, 255}, {255, 255}};
    for (const auto& c : kCases) {
        EXPECT_EQ(Timings::ceaVicToTiming(static_cast<CeaVic_t>(c.vic)), c.timing) << c.vic;
    }
}

// Every VIC 1-107 names a timing that carries it back.
TEST(FactoryCatalogue, EveryCeaVicHasItsTiming)
{
    // Getting the same VIC back also proves that no two VICs share a timing.
    for (unsigned vic = 1; vic <= 107; ++vic) {
        const Timings::Timing_t t = Timings::ceaVicToTiming(static_cast<CeaVic_t>(vic));
        ASSERT_LE(t, Timings::kLastCeaTiming) << vic;
        EXPECT_EQ(Timings::getVic(t), vic);
    }
    // Timing 167 is a second one with VIC 5. ceaVicToTiming(5) answers 4, so going from a timing
    // to its VIC and back can end at another timing.
    for (unsigned t = Timings::kLastCeaTiming + 1; t < Timings::kTimingCount; ++t) {
        EXPECT_EQ(Timings::getVic(static_cast<Timings::Timing_t>(t)), t == 167 ? 5 : 0) << t;
    }
}

TEST(FactoryCatalogue, HdmiVicsBelongToThe3840TimingsOnly)
{
    const unsigned kExpected[][2] = {{104, 3}, {105, 2}, {106, 1}, {114, 3}, {115, 2}, {116, 1}};
    unsigned found = 0;
    for (unsigned t = 0; t < 256; ++t) {
        const unsigned char hdmiVic = Timings::getHdmiVic(static_cast<Timings::Timing_t>(t));
        if (hdmiVic == 0) {
            continue;
        }
        // A seventh hit must stop the test here, before kExpected is read past its six rows.
        ASSERT_LT(found, 6u);
        EXPECT_EQ(t, kExpected[found][0]);
        EXPECT_EQ(hdmiVic, kExpected[found][1]);
        ++found;
    }
    EXPECT_EQ(found, 6u);
    EXPECT_EQ(Timings::getHdmiVic(109), 0);
}

// Exactly these timings are too large for an 18-byte descriptor.
TEST(FactoryCatalogue, TimingsWithoutDescriptorForm)
{
    const std::set<unsigned> kWithout = {71,  72,  73,  76,  77,  78,  90,  91,  104, 105, 107, 109,
                                         110, 111, 112, 113, 114, 115, 117, 184, 185, 186, 187};
    for (unsigned t = 0; t < Timings::kTimingCount; ++t) {
        const auto timing = static_cast<Timings::Timing_t>(t);
        // A clock in the full record shows that the timing is known, so an empty answer on the
        // next line means a missing descriptor form.
        EXPECT_NE(Timings::getTimingInfo(timing)->pixelClock, 0) << t;
        EXPECT_EQ(isEmpty(Timings::getDetailedTiming(timing)), kWithout.count(t) == 1) << t;
    }
}

TEST(FactoryCatalogue, TheEntriesAreWellFormed)
{
    std::set<std::uint32_t> numbers;
    for (unsigned n = 1; n <= Descriptors::kLastFactoryEdid; ++n) {
        SCOPED_TRACE(n);
        const Descriptors::TimingAndColorspace_t* list = Descriptors::getTimings(factoryEntry(n));
        const unsigned length = listLength(list);
        EXPECT_GE(length, 1u);
        EXPECT_LE(length, Descriptors::kMaxTimingsPerEntry);
        for (unsigned i = 0; i < length; ++i) {
            EXPECT_LT(list[i].timing, Timings::kTimingCount);
            EXPECT_LE(list[i].colorspace, Descriptors::kOnly420);
        }
        const std::size_t nameLength = std::strlen(Descriptors::getName(factoryEntry(n)));
        EXPECT_GE(nameLength, 1u);
        EXPECT_LE(nameLength, 13u);
        const std::uint32_t number = Descriptors::getFactoryIndex(factoryEntry(n));
        // Entries 137 and 138 share one number and would fail the check for duplicates. Only 1 to
        // 136 are collected, hence the 136 numbers expected at the end.
        if (n < Descriptors::test4DtdHdmi) {
            EXPECT_GE(number, 1u);
            EXPECT_LE(number, Descriptors::maxFactoryEdidIndex);
            EXPECT_TRUE(numbers.insert(number).second) << "F" << number << " twice";
        }
    }
    // The gaps in the factory numbers.
    for (std::uint32_t gap : {25u, 28u, 81u, 88u, 113u, 117u}) {
        EXPECT_EQ(numbers.count(gap), 0u) << gap;
    }
    EXPECT_EQ(numbers.size(), 136u);
}

// Most names spell out the native timing ("D1280x768p50"): its size, scan
// and rate must match the timing record, which catches a mistyped size,
// blanking or clock of a native timing.
TEST(FactoryCatalogue, NamesMatchTheirNativeTiming)
{
    unsigned checked = 0;
    for (unsigned n = 1; n <= Descriptors::kLastFactoryEdid; ++n) {
        const char* name = Descriptors::getName(factoryEntry(n));
        unsigned width = 0;
        unsigned height = 0;
        char scan = 0;
        unsigned rate = 0;
        char rest = 0;
        // The first letter is skipped and exactly four conversions must succeed: "D1280x768p50"
        // gives 1280, 768, 'p' and 50. Trailing text would fill the fifth and make the count 5,
        // and "Univ_HDMI_ALL" fails at the first number; such names are skipped.
        if (std::sscanf(name + 1, "%ux%u%c%u%c", &width, &height, &scan, &rate, &rest) != 4) {
            continue;
        }
        SCOPED_TRACE(name);
        const Descriptors::TimingAndColorspace_t first =
            Descriptors::getTimings(factoryEntry(n))[0];
        const Timings::DetailedTiming_t* t = Timings::getTimingInfo(first.timing);
        const bool interlaced = (t->flags & Timings::kInterlaced) != 0;
        // Timings 168 and 169 hold the lines of the frame.
        const bool frameLines = first.timing == 168 || first.timing == 169;
        // Other interlaced records hold the lines of one field, so 540 lines there stand for 1080.
        const unsigned lines = interlaced && !frameLines ? 2u * t->vActive : t->vActive;
        // Adding 0.0 makes this floating-point, so the rate keeps its fraction. For 1080p60 the
        // total is 2200 x 1125 = 2475000, and 14850 x 10000 / 2475000 gives 60. A record of field
        // lines yields the field rate directly; one of frame lines yields half of it, hence the
        // factor 2.
        const double total = (t->hActive + t->hBlank + 0.0) * (t->vActive + t->vBlank + 0.0);
        const double hz = t->pixelClock * 10000.0 / total * (frameLines ? 2.0 : 1.0);
        // The 480i and 576i formats send every pixel twice.
        EXPECT_TRUE(t->hActive == width || (interlaced && t->hActive == 2 * width)) << t->hActive;
        EXPECT_EQ(lines, height);
        EXPECT_EQ(interlaced, scan == 'i');
        EXPECT_NEAR(hz, rate, 1.1);
        ++checked;
    }
    // Keeps the test from passing with nothing compared if the names stopped matching the pattern.
    EXPECT_GT(checked, 100u);
}

TEST(FactoryCatalogue, TheProductTableAndTheFullTable)
{
    // 45 + 46 + 4 = 95 entries. Their order is compared too, because the generator also accepts a
    // position in this table instead of an entry.
    std::vector<unsigned> product(zarnFactoryEdidTable,
                                  zarnFactoryEdidTable + zarnFactoryEdidCount);
    std::vector<unsigned> expected;
    for (unsigned n = 1; n <= 45; ++n) {
        expected.push_back(n);
    }
    for (unsigned n = 86; n <= 131; ++n) {
        expected.push_back(n);
    }
    for (unsigned n = 133; n <= 136; ++n) {
        expected.push_back(n);
    }
    EXPECT_EQ(product, expected);
    for (unsigned n = 0; n <= 140; ++n) {
        const bool listed = std::find(expected.begin(), expected.end(), n) != expected.end();
        EXPECT_EQ(Descriptors::isProductEdid(factoryEntry(n)), listed) << n;
    }

    std::vector<unsigned> all(factoryEdidTableAll, factoryEdidTableAll + FactoryEdidCountAll);
    // Must stop the test on a wrong size, as the last places are read by index. The step from 131
    // to 137 leaves out entries 133 to 136, which the product table does list.
    ASSERT_EQ(all.size(), 133u);
    EXPECT_EQ(all.front(), 1u);
    EXPECT_EQ(all[130], 131u);
    EXPECT_EQ(all[131], 137u);
    EXPECT_EQ(all[132], 138u);
}

TEST(FactoryCatalogue, TheSameNameForTwo1080i50Entries)
{
    // A name does not identify an entry: these two differ in timing and factory number.
    EXPECT_STREQ(Descriptors::getName(factoryEntry(33)), "H1920x1080i50");
    EXPECT_STREQ(Descriptors::getName(factoryEntry(34)), "H1920x1080i50");
    EXPECT_EQ(Descriptors::getTimings(factoryEntry(33))[0].timing, 23);
    EXPECT_EQ(Descriptors::getTimings(factoryEntry(34))[0].timing, 50);
    EXPECT_EQ(Descriptors::getFactoryIndex(factoryEntry(33)), 37u);
    EXPECT_EQ(Descriptors::getFactoryIndex(factoryEntry(34)), 38u);
}

TEST(FactoryCatalogue, DisplayIdEntriesBeginWithAWideTiming)
{
    // The first timing has no descriptor form and cannot go into the base block, so timing 0 must
    // follow it as one that can.
    for (unsigned n = 133; n <= 136; ++n) {
        const Descriptors::TimingAndColorspace_t* list = Descriptors::getTimings(factoryEntry(n));
        EXPECT_TRUE(isEmpty(Timings::getDetailedTiming(list[0].timing))) << n;
        EXPECT_EQ(list[1].timing, 0) << n;
        EXPECT_TRUE(Descriptors::getFeatures(factoryEntry(n)).hasDisplayIdExtension()) << n;
    }
}

TEST(FactoryEdidFeatures, TheWordReadsAsItsFields)
{
    // The interface follows the low three bits of the word, so 0x0001 and 0x0009 both read as VGA.
    // The values 0 and 7 are named "UNKN" and count as digital without a CEA block. Revision 4 is
    // needed by the universal words and by DisplayPort, 3 by the others here.
    const struct
    {
        std::uint16_t word;
        unsigned char interface;
        unsigned char universal;
        unsigned char audio;
        bool digital;
        bool cea;
        unsigned char revision;
        const char* name;
    } kCases[] = {
        {0x0001, Features::INTERFACE_VGA, Features::UNIV_NO, Features::CEA_NOAUD, false, false, 3,
         "VGA"},
        {0x0009, Features::INTERFACE_VGA, Features::UNIV_HD, Features::CEA_NOAUD, false, false, 4,
         "VGA"},
        {0x0003, Features::INTERFACE_DVI_DL, Features::UNIV_NO, Features::CEA_NOAUD, true, false, 3,
         "DVIDL"},
        {0x068C, Features::INTERFACE_HDMI, Features::UNIV_HD, Features::CEA_ALLAUD, true, true, 4,
         "HDMI"},
        {0x065E, Features::INTERFACE_HDMI2, Features::UNIV_4K60, Features::CEA_2CHPCM, true, true,
         4, "HDMI2"},
        {0x0005, Features::INTERFACE_DP, Features::UNIV_NO, Features::CEA_NOAUD, true, true, 4,
         "DP"},
        {0x0000, Features::INTERFACE_UNKNOWN, Features::UNIV_NO, Features::CEA_NOAUD, true, false,
         3, "UNKN"},
        {0x0007, 7, Features::UNIV_NO, Features::CEA_NOAUD, true, false, 3, "UNKN"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.word);
        const Features f(c.word);
        EXPECT_EQ(f.interface(), c.interface);
        EXPECT_EQ(f.universal(), c.universal);
        EXPECT_EQ(f.ceaAudio(), c.audio);
        EXPECT_EQ(f.isDigital(), c.digital);
        EXPECT_EQ(f.hasCeaExtension(), c.cea);
        EXPECT_EQ(f.getRequiredEdidRevision(), c.revision);
        EXPECT_STREQ(f.getInterfaceString(), c.name);
    }
    // 0x7846 sets bits 11 to 14 and leaves 8 to 10 and 15 clear: four answers are yes and four are
    // no.
    const Features hdr(0x7846);
    EXPECT_TRUE(hdr.deepColor30() && hdr.deepColor36() && hdr.deepColorYcbcr() && hdr.hdr());
    EXPECT_FALSE(hdr.ycbcr444() || hdr.ycbcr422() || hdr.support3d() || hdr.displayId());
    EXPECT_TRUE(Features(0x0744).support3d());
    EXPECT_TRUE(Features(0xC086).hasDisplayIdExtension());
}

}  // namespace
