/*
 * Answers questions about the built-in EDIDs from one constant table: name, factory number,
 * feature word, product membership and timings. Every look-up goes through find, which turns an
 * entry number counted from 1 into a row, or null; each method then gives its own substitute for
 * null, so callers never get a null pointer. The two exported lists of entry numbers are filtered
 * from the same table at compile time, and their sizes are asserted against separately declared
 * counts. Nothing here changes at run time, so no lock or start-up call is needed.
 */
#include "edid/FactoryEdidDescriptors.h"

#include <array>

namespace {

using Descriptors = FactoryEdidDescriptors;
// Short names for the table below. kAlso420 and kOnly420 go in the second field of a timing; a
// timing written without one, such as {19}, takes the field's default.
constexpr Descriptors::Colorspace_t kAlso420 = Descriptors::kAlso420;
constexpr Descriptors::Colorspace_t kOnly420 = Descriptors::kOnly420;
// Marks a row that has no number in the factory numbering; the two test rows use it.
constexpr std::uint32_t kNoFactoryNumber = Descriptors::kNoFactoryNumber;

// One catalogue row. Its entry number is not stored: it follows from the position in the table, so
// inserting or moving a row renumbers the rows after it and shifts what inAll picks.
struct Entry
{
    // Differs from the entry number, as the factory numbering has gaps: entry 24 is number 24, but
    // entry 25 is 29 and entry 46 is 50.
    std::uint32_t factoryNumber;
    // Not unique: entries 33 and 34 are both H1920x1080i50, with timings 23 and 50, so a name
    // cannot serve as a key.
    const char* name;
    // Tells apart entries with the same timing: 17, 42 and 87 all use timing 19, with the words
    // 0x0002, 0x0644 and 0x0744.
    std::uint16_t features;
    // Read by inProduct at compile time and by isProductEdid at run time, so the product list and
    // the query cannot disagree.
    bool product;
    // Timings left out of the initialiser read 255, so every list ends.
    Descriptors::TimingAndColorspace_t timings[Descriptors::kMaxTimingsPerEntry + 1];
};

// Row n - 1 is catalogue entry n: factory number, name, feature word (see
// FactoryEdidFeatures), whether the product lists it, and the timings, the
// native one first.
constexpr Entry kCatalogue[Descriptors::kLastFactoryEdid] = {
    {1, "D640x480p60", 0x0002, true, {{119}}},                                     // 1
    {2, "D848x480p60", 0x0002, true, {{121}}},                                     // 2
    {3, "D800x600p60", 0x0002, true, {{123}}},                                     // 3
    {4, "D1024x768p60", 0x0002, true, {{126}}},                                    // 4
    {5, "D1280x768p50", 0x0002, true, {{129}}},                                    // 5
    {6, "D1280x768p60", 0x0002, true, {{130}}},                                    // 6
    {7, "D1280x768p75", 0x0002, true, {{131}}},                                    // 7
    {8, "D1360x768p60", 0x0002, true, {{132}}},                                    // 8
    {9, "D1280x1024p50", 0x0002, true, {{136}}},                                   // 9
    {10, "D1280x1024p60", 0x0002, true, {{137}}},                                  // 10
    {11, "D1280x1024p75", 0x0002, true, {{138}}},                                  // 11
    {12, "D1400x1050p50", 0x0002, true, {{140}}},                                  // 12
    {13, "D1400x1050p60", 0x0002, true, {{141}}},                                  // 13
    {14, "D1400x1050p75", 0x0002, true, {{142}}},                                  // 14
    {15, "D1680x1050p60", 0x0002, true, {{143}}},                                  // 15
    {16, "D1920x1080p50", 0x0002, true, {{42}}},                                   // 16
    {17, "D1920x1080p60", 0x0002, true, {{19}}},                                   // 17
    {18, "D2048x1080p50", 0x0002, true, {{150}}},                                  // 18
    {19, "D2048x1080p60", 0x0002, true, {{151}}},                                  // 19
    {20, "D1600x1200p50", 0x0002, true, {{144}}},                                  // 20
    {21, "D1600x1200p60", 0x0002, true, {{145}}},                                  // 21
    {22, "D1920x1200p50", 0x0002, true, {{147}}},                                  // 22
    {23, "D1920x1200p60", 0x0002, true, {{146}}},                                  // 23
    {24, "D2048x1200p60", 0x0002, true, {{156}}},                                  // 24
    {29, "Univ_DVI", 0x000A, true, {{19}, {145}, {137}}},                          // 25
    {30, "H720x480i59", 0x0644, true, {{6}}},                                      // 26
    {31, "H720x576i50", 0x0644, true, {{25}}},                                     // 27
    {32, "H640x480p59", 0x0644, true, {{0}}},                                      // 28
    {33, "H720x480p59", 0x0644, true, {{1}}},                                      // 29
    {34, "H720x576p50", 0x0644, true, {{21}}},                                     // 30
    {35, "H1280x720p50", 0x0644, true, {{22}}},                                    // 31
    {36, "H1280x720p60", 0x0644, true, {{3}}},                                     // 32
    {37, "H1920x1080i50", 0x0644, true, {{23}}},                                   // 33
    {38, "H1920x1080i50", 0x0644, true, {{50}}},                                   // 34
    {39, "H1920x1080i59", 0x0644, true, {{167}}},                                  // 35
    {40, "H1920x1080i60", 0x0644, true, {{4}}},                                    // 36
    {41, "H1920x1080p24", 0x0644, true, {{43}}},                                   // 37
    {42, "H1920x1080p25", 0x0644, true, {{44}}},                                   // 38
    {43, "H1920x1080p30", 0x0644, true, {{45}}},                                   // 39
    {44, "H1920x1080p50", 0x0644, true, {{42}}},                                   // 40
    {45, "H1920x1080p59", 0x0644, true, {{166}}},                                  // 41
    {46, "H1920x1080p60", 0x0644, true, {{19}}},                                   // 42
    {47, "Univ_HDMI_PCM", 0x064C, true, {{19}, {42}, {3}}},                        // 43
    {48, "Univ_HDMI_ALL", 0x068C, true, {{19}, {42}, {3}}},                        // 44
    {49, "Univ_HDMI_DC", 0x3E8C, true, {{19}, {42}, {3}}},                         // 45
    {50, "A720x480i59", 0x0001, false, {{168}}},                                   // 46
    {51, "A720x576i50", 0x0001, false, {{169}}},                                   // 47
    {52, "A640x480p60", 0x0001, false, {{119}}},                                   // 48
    {53, "A640x480p75", 0x0001, false, {{120}}},                                   // 49
    {54, "A800x600p50", 0x0001, false, {{122}}},                                   // 50
    {55, "A800x600p60", 0x0001, false, {{123}}},                                   // 51
    {56, "A800x600p75", 0x0001, false, {{124}}},                                   // 52
    {57, "A1024x768p50", 0x0001, false, {{125}}},                                  // 53
    {58, "A1024x768p60", 0x0001, false, {{126}}},                                  // 54
    {59, "A1024x768p75", 0x0001, false, {{127}}},                                  // 55
    {60, "A1280x768p50", 0x0001, false, {{129}}},                                  // 56
    {61, "A1280x768p60", 0x0001, false, {{130}}},                                  // 57
    {62, "A1280x768p75", 0x0001, false, {{131}}},                                  // 58
    {63, "A1360x768p60", 0x0001, false, {{132}}},                                  // 59
    {64, "A1364x768p50", 0x0001, false, {{133}}},                                  // 60
    {65, "A1364x768p60", 0x0001, false, {{134}}},                                  // 61
    {66, "A1364x768p75", 0x0001, false, {{135}}},                                  // 62
    {67, "A1280x1024p50", 0x0001, false, {{136}}},                                 // 63
    {68, "A1280x1024p60", 0x0001, false, {{137}}},                                 // 64
    {69, "A1366x1024p60", 0x0001, false, {{139}}},                                 // 65
    {70, "A1400x1050p50", 0x0001, false, {{140}}},                                 // 66
    {71, "A1400x1050p60", 0x0001, false, {{141}}},                                 // 67
    {72, "A1400x1050p75", 0x0001, false, {{142}}},                                 // 68
    {73, "A1920x1080i50", 0x0001, false, {{50}}},                                  // 69
    {74, "A1920x1080i59", 0x0001, false, {{167}}},                                 // 70
    {75, "A1920x1080p50", 0x0001, false, {{42}}},                                  // 71
    {76, "A1920x1080p60", 0x0001, false, {{19}}},                                  // 72
    {77, "A1600x1200p50", 0x0001, false, {{144}}},                                 // 73
    {78, "A1600x1200p60", 0x0001, false, {{145}}},                                 // 74
    {79, "A1920x1200p60", 0x0001, false, {{146}}},                                 // 75
    {80, "A1920x1200p50", 0x0001, false, {{147}}},                                 // 76
    {89, "Univ_Analog", 0x0009, false, {{146}, {145}, {137}}},                     // 77
    {90, "D1920x2160p60", 0x0003, false, {{155}}},                                 // 78
    {91, "D1024x2400p60", 0x0003, false, {{170}}},                                 // 79
    {92, "D1920x2400p60", 0x0003, false, {{154}}},                                 // 80
    {93, "D2048x2400p60", 0x0003, false, {{153}}},                                 // 81
    {94, "D2048x1536p60", 0x0003, false, {{163}}},                                 // 82
    {95, "D2048x1536p75", 0x0003, false, {{164}}},                                 // 83
    {96, "D2560x1600p60", 0x0003, false, {{152}}},                                 // 84
    {97, "D3840x2400p24", 0x0003, false, {{165}}},                                 // 85
    {98, "H720p60_3D", 0x0744, true, {{3}}},                                       // 86
    {99, "H1080p60_3D", 0x0744, true, {{19}}},                                     // 87
    {100, "H1024x768p60", 0x0644, true, {{126}}},                                  // 88
    {101, "H1280x1024p50", 0x0644, true, {{136}}},                                 // 89
    {102, "H1280x1024p60", 0x0644, true, {{137}}},                                 // 90
    {103, "H1280x1024p75", 0x0644, true, {{138}}},                                 // 91
    {104, "H1600x1200p50", 0x0644, true, {{144}}},                                 // 92
    {105, "H1600x1200p60", 0x0644, true, {{145}}},                                 // 93
    {106, "H1920x1200p60", 0x0644, true, {{146}}},                                 // 94
    {107, "H2560x1440p60", 0x0644, true, {{171}, {119}}},                          // 95
    {108, "H2560x1600p60", 0x0644, true, {{152}, {119}}},                          // 96
    {109, "H3840x2400p24", 0x0644, true, {{165}, {119}}},                          // 97
    {110, "H3840x2160p24", 0x0644, true, {{104}, {119}}},                          // 98
    {111, "H3840x2160p25", 0x0644, true, {{105}, {119}}},                          // 99
    {112, "H3840x2160p30", 0x0644, true, {{106}, {119}}},                          // 100
    {118, "Univ_4k_PCM", 0x0654, true, {{106}, {19}, {42}}},                       // 101
    {119, "Univ_4k_ALL", 0x0694, true, {{106}, {19}, {42}}},                       // 102
    {120, "H_UHDp60_420", 0x0644, true, {{108, kOnly420}, {119}}},                 // 103
    {121, "H1440x1080p60", 0x0644, true, {{172}, {119}}},                          // 104
    {122, "H2560x2048p60", 0x0644, true, {{173}, {119}}},                          // 105
    {123, "H1280x800p60", 0x0644, true, {{174}, {119}}},                           // 106
    {124, "H1440x900p60", 0x0644, true, {{175}, {119}}},                           // 107
    {125, "H1366x768p60", 0x0644, true, {{176}, {119}}},                           // 108
    {126, "H1600x900p60", 0x0644, true, {{177}, {119}}},                           // 109
    {127, "H2048x1080p60", 0x0644, true, {{151}, {119}}},                          // 110
    {128, "H2560x1080p60", 0x0644, true, {{101}, {119}}},                          // 111
    {129, "H3440x1440p25", 0x0644, true, {{178}, {119}}},                          // 112
    {130, "H3440x1440p30", 0x0644, true, {{179}, {119}}},                          // 113
    {131, "H4096x2160p25", 0x0644, true, {{110}, {119}}},                          // 114
    {132, "H4096x2160p30", 0x0644, true, {{111}, {119}}},                          // 115
    {133, "4Kp60_420", 0x0644, true, {{113, kOnly420}, {119}}},                    // 116
    {134, "H3440x1440p24", 0x0644, true, {{180}, {119}}},                          // 117
    {135, "H4096x2160p24", 0x0644, true, {{109}, {119}}},                          // 118
    {136, "H3840x2400p30", 0x0644, true, {{181}, {119}}},                          // 119
    {137, "HUHDp60_444", 0x0646, true, {{108}, {119}}},                            // 120
    {138, "HUHDp50_444", 0x0646, true, {{107}, {119}}},                            // 121
    {139, "H2_UHD_PCM", 0x0666, true, {{108, kAlso420}, {107, kAlso420}, {119}}},  // 122
    {140, "H2_UHD_ALL", 0x06A6, true, {{108, kAlso420}, {107, kAlso420}, {119}}},  // 123
    {141, "H4Kp60_444", 0x0646, true, {{113}, {119}}},                             // 124
    {142, "H4Kp50_444", 0x0646, true, {{112}, {119}}},                             // 125
    {143, "H2_4K_PCM", 0x065E, true, {{113, kAlso420}, {112, kAlso420}, {119}}},   // 126
    {144, "H2_4K_ALL", 0x069E, true, {{113, kAlso420}, {112, kAlso420}, {119}}},   // 127
    {145, "H2560x2048p50", 0x0644, true, {{182}, {119}}},                          // 128
    {146, "H2_UHD_HDR", 0x7846, true, {{108, kOnly420}, {119}}},                   // 129
    {147, "H2_UHD_RB_PCM", 0x0666, true, {{183, kAlso420}, {119}}},                // 130
    {148, "H2_UHD_RB_ALL", 0x06A6, true, {{183, kAlso420}, {119}}},                // 131
    {149, "H_UHDp50_420", 0x0644, false, {{107, kOnly420}, {119}}},                // 132
    {150, "H5120x1440p30", 0xC086, true, {{184}, {0}}},                            // 133
    {151, "H5120x2160p30", 0xC086, true, {{185}, {0}}},                            // 134
    {152, "H5120x2880p30", 0xC086, true, {{186}, {0}}},                            // 135
    {153, "H7680x1080p60", 0xC086, true, {{187}, {0}}},                            // 136
    {kNoFactoryNumber, "Test4DtdHdmi", 0x0644, false, {{19}, {42}, {80}, {0}}},    // 137
    {kNoFactoryNumber, "Test4DtdDvi", 0x0002, false, {{19}, {42}, {80}, {0}}},     // 138
};

// The list given for an unknown entry: one default element, which reads 255, so a caller's loop
// ends at once.
constexpr Descriptors::TimingAndColorspace_t kEmptyList[] = {{}};

// The row of an entry, or null for noFactoryEdid and for numbers past the last row. The pointer
// refers to constant data and stays good for the life of the program.
const Entry* find(Descriptors::FactoryEdid_t edid)
{
    if (edid == Descriptors::noFactoryEdid || edid > Descriptors::kLastFactoryEdid) {
        return nullptr;
    }
    // Entries count from 1 and rows from 0: entry 46, A720x480i59, is row 45.
    return &kCatalogue[edid - 1];
}

// The entries a predicate keeps, in catalogue order.
struct Selection
{
    // Sized for the whole catalogue, so no predicate can overfill it. Elements from count onward
    // stay zero and are not entries.
    std::array<Descriptors::FactoryEdid_t, Descriptors::kLastFactoryEdid> entries{};
    unsigned count = 0;
};

// Runs keep on each entry number in rising order and collects those it accepts. It is constexpr
// because its results initialise constexpr tables, so keep must be usable in a constant expression
// too. With inProduct the first 45 places hold 1 to 45; 46 to 85 are skipped and the 46th place
// holds 86.
template <typename Keep>
constexpr Selection select(Keep keep)
{
    Selection selection;
    for (std::uint32_t edid = 1; edid <= Descriptors::kLastFactoryEdid; ++edid) {
        if (keep(edid)) {
            selection.entries[selection.count++] = static_cast<Descriptors::FactoryEdid_t>(edid);
        }
    }
    return selection;
}

// Skips the range check that find makes: edid must lie in 1 to kLastFactoryEdid, as select
// ensures. In a constant expression a number outside that range would not compile.
constexpr bool inProduct(std::uint32_t edid)
{
    return kCatalogue[edid - 1].product;
}

// Every entry up to 131, and the test entries.
constexpr bool inAll(std::uint32_t edid)
{
    // Goes by position, not by the product flag: 46 to 85 are in, although they are not product
    // entries, while 133 to 136 are out, although they are.
    return edid <= 131 || edid >= Descriptors::test4DtdHdmi;
}

// Being constexpr, the filtering costs nothing at run time and the counts can be asserted below.
constexpr Selection kProductTable = select(inProduct);
constexpr Selection kAllTable = select(inAll);
// The count is declared apart from the table; changing a product flag or adding a product row
// stops the build here until that constant agrees: 95 entries as the table stands.
static_assert(kProductTable.count == zarnFactoryEdidCount, "product list size");
// The same guard for the full list: 131 entries plus the two test entries make 133.
static_assert(kAllTable.count == FactoryEdidCountAll, "full list size");

}  // namespace

// Gives an empty string for an unknown entry, so the result can be printed without a check.
const char* FactoryEdidDescriptors::getName(FactoryEdid_t edid)
{
    const Entry* entry = find(edid);
    return entry != nullptr ? entry->name : "";
}

// The list has no length of its own: read on until an element gives 255. Entry 103 yields timing
// 108 with kOnly420, then timing 119, then the end mark.
const FactoryEdidDescriptors::TimingAndColorspace_t* FactoryEdidDescriptors::getTimings(
    FactoryEdid_t edid)
{
    const Entry* entry = find(edid);
    // The array has one element more than the largest allowed list, so even a full one keeps its
    // end mark.
    return entry != nullptr ? entry->timings : kEmptyList;
}

// Wraps the row's 16-bit word in a FactoryEdidFeatures returned by value; an unknown entry gives a
// default-constructed one.
FactoryEdidFeatures FactoryEdidDescriptors::getFeatures(FactoryEdid_t edid)
{
    const Entry* entry = find(edid);
    return entry != nullptr ? FactoryEdidFeatures(entry->features) : FactoryEdidFeatures();
}

// Maps an entry number to the factory numbering, for example 101 to 118 and 120 to 137.
// kNoFactoryNumber cannot be mapped back: it stands for both test entries and for any number past
// the catalogue.
std::uint32_t FactoryEdidDescriptors::getFactoryIndex(FactoryEdid_t edid)
{
    // Must be answered before find, whose null would turn this case into kNoFactoryNumber; no row
    // of the catalogue has the number 0.
    if (edid == noFactoryEdid) {
        return 0;
    }
    const Entry* entry = find(edid);
    return entry != nullptr ? entry->factoryNumber : kNoFactoryNumber;
}

// False for an unknown entry as well as for a known one outside the product, such as entry 132.
bool FactoryEdidDescriptors::isProductEdid(FactoryEdid_t edid)
{
    const Entry* entry = find(edid);
    return entry != nullptr && entry->product;
}

// Points at the first entry; the table carries no end mark of its own, so loops must stop at
// zarnFactoryEdidCount. The storage behind it is as long as the catalogue, and the places after
// the count hold zero.
const FactoryEdidDescriptors::FactoryEdid_t* const zarnFactoryEdidTable =
    kProductTable.entries.data();
// To be read with FactoryEdidCountAll in the same way. The last two places in use are the test
// entries, right after entry 131.
const FactoryEdidDescriptors::FactoryEdid_t* const factoryEdidTableAll = kAllTable.entries.data();
