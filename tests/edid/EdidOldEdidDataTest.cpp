/*
 * Tests the older model's EDID image class on images built from the rows of the test tables. A
 * typical case takes a fresh image, patches single bytes at their fixed offsets through a raw
 * pointer, renews the checksums if the fault under test lies elsewhere, and then calls one method.
 * Covered are the validity check, the checksums, compression, the summary text, the capabilities
 * in the CEA block and the removal of the HDMI vendor block. Buffers with guard bytes behind them
 * show that the text methods keep within their sizes.
 */
#include "LegacyTestTables.h"
#include "edid/EdidOldEdidData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace legacy_test;
using Data = EdidOld::EdidData;

// An image is a base block of 128 bytes and one extension block of the same size.
constexpr unsigned kDataSize = Data::kSize;
// The base block holds four descriptors of 18 bytes from here on: 54, 72, 90 and 108.
constexpr unsigned kFirstTiming = 54;
constexpr unsigned kNameDescriptor = 108;
// Start of the extension block. Within it, byte 1 is the revision, byte 2 the offset of the
// detailed timings, and byte 3 holds the flags for basic audio and YCbCr.
constexpr unsigned kCea = 128;

// A valid image of a test row: the older model's own factory image.
Data imageOf(unsigned entry)
{
    const OldRows old;
    unsigned char image[kDataSize];
    // Rows count from zero and factory numbers from one. EXPECT is used because the fatal ASSERT
    // forms work only in functions that return void.
    EXPECT_TRUE(EdidOld::getFactoryEdid(static_cast<unsigned char>(entry + 1), image, old.table()));
    return Data(image);
}

// Uses the class's own conversion to a byte pointer. Writes through the result change the image
// itself, so it is valid only as long as that object.
unsigned char* bytesOf(Data& data)
{
    return data;
}

TEST(EdidOldEdidData, ANewImageIsZero)
{
    const Data data;
    const unsigned char* bytes = data;
    for (unsigned i = 0; i < kDataSize; ++i) {
        ASSERT_EQ(bytes[i], 0) << i;
    }
    // All zeros would even give correct checksums; it is the missing header that makes the image
    // invalid.
    EXPECT_FALSE(data.isValid());
    EXPECT_EQ(Data(nullptr).getName(), "invalid");
    // Both text methods have to accept a null buffer.
    data.getName(nullptr);
    data.getNameLines(nullptr, 0);
    // The dereference changes nothing.
    Data copy = imageOf(eHdmi);
    EXPECT_EQ(&*copy, &copy);
    // The object is nothing but its bytes: no further member, no hidden pointer.
    EXPECT_EQ(sizeof(Data), kDataSize);
}

struct ValidityCase
{
    const char* what;
    std::function<void(unsigned char*)> change;
    // Set where the fault is not the checksum itself. The sums are then right again, and only the
    // check under test can refuse the image.
    bool recalculate;
    bool valid;
};

TEST(EdidOldEdidData, IsValidChecksHeaderAndTheCountedChecksums)
{
    // An extension counts only if byte 126 says so: with a count of 0, a damaged byte 200 no
    // longer matters. The last row damages both blocks, and recalculation repairs both because the
    // extension is counted.
    const ValidityCase kCases[] = {
        {"as built", [](unsigned char*) {}, false, true},
        {"header byte", [](unsigned char* b) { b[0] = 0x01; }, true, false},
        {"header end", [](unsigned char* b) { b[7] = 0xFF; }, true, false},
        {"base checksum", [](unsigned char* b) { b[40] ^= 1; }, false, false},
        {"extension checksum", [](unsigned char* b) { b[200] ^= 1; }, false, false},
        {"uncounted extension",
         [](unsigned char* b) {
             b[126] = 0;
             b[200] ^= 1;
         },
         true, true},
        {"recalculated",
         [](unsigned char* b) {
             b[40] ^= 1;
             b[200] ^= 1;
         },
         true, true},
    };
    for (const ValidityCase& c : kCases) {
        Data data = imageOf(eHdmi);
        c.change(bytesOf(data));
        if (c.recalculate) {
            data.calcCheckSum();
        }
        EXPECT_EQ(data.isValid(), c.valid) << c.what;
    }
}

TEST(EdidOldEdidData, CalcCheckSumLeavesAnUncountedBlockAlone)
{
    Data data = imageOf(eDvi);
    unsigned char* bytes = bytesOf(data);
    // The DVI image counts no extension, so this byte stands for foreign data that must stay. The
    // change to byte 20 gives the base block a sum to repair.
    bytes[255] = 0x5A;
    bytes[20] = 0x81;
    data.calcCheckSum();
    EXPECT_TRUE(data.isValid());
    EXPECT_EQ(bytes[255], 0x5A);
    // Now the second block is counted and gets its checksum too. The count is itself part of the
    // base block, so both sums have to be renewed.
    bytes[126] = 1;
    data.calcCheckSum();
    EXPECT_TRUE(data.isValid());
    unsigned sum = 0;
    for (unsigned i = kCea; i < kDataSize; ++i) {
        sum += bytes[i];
    }
    EXPECT_EQ(sum % 256, 0u);
}

TEST(EdidOldEdidData, CompressKeepsTheCountedBlocks)
{
    EdidOld::CompressedEdid_t compressed;
    const Data hdmi = imageOf(eHdmi);
    ASSERT_TRUE(hdmi.compress(&compressed));
    EXPECT_EQ(compressed.length, 256);
    EXPECT_EQ(std::memcmp(compressed.data, static_cast<const unsigned char*>(hdmi), 256), 0);

    const Data dvi = imageOf(eDvi);
    // Reuses the record that just held 256 bytes of the HDMI image, so the loop below shows that
    // the old second half is cleared.
    ASSERT_TRUE(dvi.compress(&compressed));
    EXPECT_EQ(compressed.length, 128);
    EXPECT_EQ(std::memcmp(compressed.data, static_cast<const unsigned char*>(dvi), 128), 0);
    for (unsigned i = 128; i < kDataSize; ++i) {
        ASSERT_EQ(compressed.data[i], 0) << i;
    }

    Data broken = imageOf(eHdmi);
    // Damages the header, which makes the image invalid: nothing is compressed, and the length
    // goes to 0 instead of keeping the 128 of the last call.
    bytesOf(broken)[3] = 0;
    EXPECT_FALSE(broken.compress(&compressed));
    EXPECT_EQ(compressed.length, 0);
    EXPECT_FALSE(hdmi.compress(nullptr));
}

// Sets the first detailed timing's pixel clock (10 kHz units).
void setClock(unsigned char* b, unsigned clock)
{
    // Low byte first: 14858 is 0x3A0A, so 0x0A goes to byte 54 and 0x3A to byte 55, for 148.58
    // MHz.
    b[kFirstTiming] = static_cast<unsigned char>(clock & 0xFF);
    b[kFirstTiming + 1] = static_cast<unsigned char>(clock >> 8);
}

struct NameCase
{
    const char* what;
    unsigned entry;
    std::function<void(unsigned char*)> change;
    // False where the broken checksum is what the case is about, since a recalculation would
    // repair it.
    bool recalculate;
    const char* name;
};

TEST(EdidOldEdidData, GetNameSummarisesTheImage)
{
    const auto none = [](unsigned char*) {};
    // The text is manufacturer, first timing, monitor name and audio formats, split by semicolons;
    // a missing part leaves its separator in place. The rate is cut and not rounded: 148.35 MHz
    // over the usual 2200 x 1125 pixels of 1080p is 59.939 Hz and shows as 59.93. A timing without
    // lines must give 0.0Hz and not divide by zero. A data block end of 3 lies before the first
    // possible block at 4, so no audio is found.
    const NameCase kCases[] = {
        {"HDMI", eHdmi, none, false, "BXR;1920x1080@60.0Hz;H1080p60;2chLPCM"},
        {"all formats", eUniversal, none, false,
         "BXR;1920x1080@60.0Hz;Univ_HDMI;2chLPCM,8chLPCM,DD,DTS,AAC,DD+,DTS-HD,MLP,DST,WMAPro"},
        {"no CEA block", eDvi, none, false, "BXR;1920x1080@60.0Hz;D1080p60;"},
        {"analog", eAnalog, none, false, "BXR;640x480@59.95Hz;A640x480p60;"},
        {"4K", eHdmiVic, none, false, "BXR;3840x2160@30.0Hz;H2160p30;2chLPCM"},
        // 60.03 Hz: the hundredths without a leading zero.
        {"60.03 Hz", eDvi, [](unsigned char* b) { setClock(b, 14858); }, true,
         "BXR;1920x1080@60.3Hz;D1080p60;"},
        {"59.93 Hz", eDvi, [](unsigned char* b) { setClock(b, 14835); }, true,
         "BXR;1920x1080@59.93Hz;D1080p60;"},
        {"no lines", eDvi, [](unsigned char* b) { std::memset(b + kFirstTiming + 2, 0, 16); }, true,
         "BXR;0x0@0.0Hz;D1080p60;"},
        {"trailing spaces", eDvi,
         [](unsigned char* b) {
             // The 13 characters of the name start at byte 113, five bytes into the descriptor.
             // Only the first one stays a letter, so the padding has to be trimmed to give "N".
             std::memset(b + kNameDescriptor + 5, ' ', 13);
             b[113] = 'N';
         },
         true, "BXR;1920x1080@60.0Hz;N;"},
        {"no name", eDvi, [](unsigned char* b) { b[kNameDescriptor + 3] = 0xFE; }, true,
         "BXR;1920x1080@60.0Hz;;"},
        {"uncounted CEA block", eHdmi, [](unsigned char* b) { b[126] = 0; }, true,
         "BXR;1920x1080@60.0Hz;H1080p60;"},
        {"CEA revision 1", eHdmi, [](unsigned char* b) { b[kCea + 1] = 1; }, true,
         "BXR;1920x1080@60.0Hz;H1080p60;"},
        {"no basic audio", eHdmi, [](unsigned char* b) { b[kCea + 3] &= 0xBF; }, true,
         "BXR;1920x1080@60.0Hz;H1080p60;"},
        {"no data blocks", eHdmi, [](unsigned char* b) { b[kCea + 2] = 3; }, true,
         "BXR;1920x1080@60.0Hz;H1080p60;"},
        {"empty first timing", eHdmi, [](unsigned char* b) { setClock(b, 0); }, true, "-"},
        {"erased first timing", eHdmi,
         [](unsigned char* b) { std::memset(b + kFirstTiming, 0xFF, 18); }, true, "-"},
        {"broken header", eHdmi, [](unsigned char* b) { b[1] = 0; }, true, "invalid"},
        {"broken checksum", eHdmi, [](unsigned char* b) { b[127] ^= 0x10; }, false, "invalid"},
        {"broken CEA checksum", eHdmi, [](unsigned char* b) { b[255] ^= 0x10; }, false, "invalid"},
    };
    for (const NameCase& c : kCases) {
        Data data = imageOf(c.entry);
        c.change(bytesOf(data));
        if (c.recalculate) {
            data.calcCheckSum();
        }
        EXPECT_EQ(data.getName(), c.name) << c.what;
        unsigned char text[Data::kNameSize];
        // The buffer version must give the same text as the string version and end it with a zero,
        // as the comparison reads up to that zero.
        data.getName(text);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text)), c.name) << c.what;
    }
}

// A long text: the highest rate, a full name and
// as many eight-channel descriptors as the data block area holds.
TEST(EdidOldEdidData, GetNameStaysInsideItsBufferAtItsLongest)
{
    Data data = imageOf(eHdmi);
    unsigned char* b = bytesOf(data);
    // 65535 units of 10 kHz over a single pixel per frame give the rate of 655350000 Hz checked
    // below.
    setClock(b, 0xFFFF);
    b[kFirstTiming + 2] = 0x01;  // one pixel, one line, no blanking
    b[kFirstTiming + 3] = 0x00;
    b[kFirstTiming + 4] = 0x00;
    b[kFirstTiming + 5] = 0x01;
    b[kFirstTiming + 6] = 0x00;
    b[kFirstTiming + 7] = 0x00;
    // Fills the name field to its last byte, so there is no terminator that could end the name.
    std::memcpy(b + kNameDescriptor + 5, "ABCDEFGHIJKLM", 13);
    unsigned char* cea = b + kCea;
    // Clears the bytes 4 to 126 of the block and leaves byte 127, the checksum, to calcCheckSum().
    std::memset(cea + 4, 0, 123);
    cea[2] = 127;
    // Each block takes a header and 30 bytes. Blocks fit at 4, 35 and 66; one at 97 would end at
    // 128, past the limit of 127. Three blocks of ten descriptors make the 30 counted below.
    for (unsigned at = 4; at + 31 <= 127; at += 31) {
        // Tag 1, audio, in the upper three bits and the length of 30 in the lower five.
        cea[at] = 0x20 | 30;
        for (unsigned d = 0; d < 10; ++d) {
            cea[at + 1 + 3 * d] = 0x0F;  // 8chLPCM
        }
    }
    data.calcCheckSum();
    // The 32 bytes behind the allowed size keep their pattern only if nothing is written past the
    // end.
    std::vector<unsigned char> text(Data::kNameSize + 32, 0x5A);
    data.getName(text.data());
    const std::string name = reinterpret_cast<const char*>(text.data());
    EXPECT_EQ(name.substr(0, 36), "BXR;1x1@655350000.0Hz;ABCDEFGHIJKLM;");
    EXPECT_LT(name.size(), Data::kNameSize);
    // "8chLPCM," has 8 characters, so 30 of them without the last comma are 239.
    EXPECT_EQ(name.size() - 36, 30 * 8 - 1);  // 30 descriptors, no last comma
    for (unsigned i = Data::kNameSize; i < text.size(); ++i) {
        ASSERT_EQ(text[i], 0x5A) << i;
    }
}

TEST(EdidOldEdidData, GetNameLinesSplitsTheSummary)
{
    struct LineCase
    {
        unsigned entry;
        unsigned char line;
        std::function<void(unsigned char*)> change;
        const char* text;
    };
    const auto none = [](unsigned char*) {};
    const LineCase kCases[] = {
        {eHdmi, 0, none, "BXR H1080p60"},
        {eHdmi, 1, none, "1920x1080@60.0Hz"},
        {eHdmi, 2, none, ""},
        {eDvi, 1, [](unsigned char* b) { setClock(b, 14858); }, "1920x1080@60.3Hz"},
        {eHdmi, 0, [](unsigned char* b) { setClock(b, 0); }, "-"},
        {eHdmi, 1, [](unsigned char* b) { std::memset(b + kFirstTiming, 0xFF, 18); }, "-"},
        {eHdmi, 0, [](unsigned char* b) { b[0] = 0xFF; }, "invalid"},
    };
    for (const LineCase& c : kCases) {
        Data data = imageOf(c.entry);
        c.change(bytesOf(data));
        // Done for every row, so "invalid" in the last one comes from the header and not from a
        // wrong sum.
        data.calcCheckSum();
        std::vector<unsigned char> text(Data::kNameLineSize + 8, 0x5A);
        data.getNameLines(text.data(), c.line);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data())), c.text)
            << c.entry << " line " << unsigned{c.line};
        for (unsigned i = Data::kNameLineSize; i < text.size(); ++i) {
            ASSERT_EQ(text[i], 0x5A) << i;
        }
    }
}

TEST(EdidOldEdidData, ParseCeaReadsTheCapabilities)
{
    EdidOld::DisplayCapabilities caps{};
    ASSERT_TRUE(imageOf(eUniversal).parseCEA(&caps));
    EXPECT_TRUE(caps.basicAudio);
    EXPECT_TRUE(caps.ycbcr444);
    EXPECT_TRUE(caps.ycbcr422);
    EXPECT_TRUE(caps.hdmi);
    EXPECT_TRUE(caps.deepColor30);
    EXPECT_TRUE(caps.deepColor36);
    EXPECT_FALSE(caps.deepColor48);
    EXPECT_TRUE(caps.deepColorYcbcr);
    // One bit per sample rate, from 32 kHz in bit 0 to 192 kHz in bit 6, so all seven are set.
    EXPECT_EQ(caps.lpcmSampleRates, 0x7F);

    // Uses the same record again: the deep colour flags that the call before set have to be
    // cleared by this one.
    ASSERT_TRUE(imageOf(eHdmi).parseCEA(&caps));
    EXPECT_TRUE(caps.hdmi);
    EXPECT_FALSE(caps.deepColor30);
    EXPECT_FALSE(caps.deepColorYcbcr);
    EXPECT_EQ(caps.lpcmSampleRates, 0x07);  // 32, 44.1 and 48 kHz

    Data noData = imageOf(eHdmi);
    // Without data blocks the call still succeeds. The flags in byte 3 are read as before, while
    // the HDMI flag and the sample rates, which come from data blocks, stay empty.
    bytesOf(noData)[kCea + 2] = 0;
    ASSERT_TRUE(noData.parseCEA(&caps));
    EXPECT_TRUE(caps.ycbcr444);
    EXPECT_FALSE(caps.hdmi);
    EXPECT_EQ(caps.lpcmSampleRates, 0);
}

TEST(EdidOldEdidData, ParseCeaWithoutACeaBlockGivesAZeroRecord)
{
    // No counted extension, an extension with another tag, and a CEA revision below the one that
    // has data blocks.
    const std::function<void(unsigned char*)> kChanges[] = {
        [](unsigned char* b) { b[126] = 0; },
        [](unsigned char* b) { b[kCea] = 0x70; },
        [](unsigned char* b) { b[kCea + 1] = 1; },
    };
    for (const auto& change : kChanges) {
        Data data = imageOf(eUniversal);
        change(bytesOf(data));
        EdidOld::DisplayCapabilities caps{};
        // Preset so that the checks below show the record being cleared even when the call returns
        // false.
        caps.basicAudio = true;
        caps.hdmi = true;
        caps.lpcmSampleRates = 0x7F;
        EXPECT_FALSE(data.parseCEA(&caps));
        EXPECT_FALSE(caps.basicAudio);
        EXPECT_FALSE(caps.hdmi);
        EXPECT_EQ(caps.lpcmSampleRates, 0);
    }
    EXPECT_FALSE(imageOf(eDvi).parseCEA(nullptr));
}

TEST(EdidOldEdidData, StripHdmiSupportRemovesTheVendorBlock)
{
    Data data = imageOf(eHdmiVic);
    const unsigned char* bytes = data;
    const std::string name = data.getName();
    ASSERT_EQ(bytes[kCea + 2], 0x1A);
    ASSERT_TRUE(data.stripHdmiSupport());
    // The vendor block takes 12 bytes with its header, so the data blocks now end at 14 instead of
    // 26. The pointer looks into the image itself and sees the change.
    EXPECT_EQ(bytes[kCea + 2], 0x1A - 12);
    EXPECT_TRUE(data.isValid());
    // The summary is made from the base block and the audio block, and neither is touched by the
    // removal.
    EXPECT_EQ(data.getName(), name);
    EdidOld::DisplayCapabilities caps{};
    ASSERT_TRUE(data.parseCEA(&caps));
    EXPECT_FALSE(caps.hdmi);
    EXPECT_EQ(caps.lpcmSampleRates, 0x07);
    // From byte 142 up to the one before the checksum, the freed space must hold zeros and no
    // remains of the old blocks.
    for (unsigned i = kCea + bytes[kCea + 2]; i < kDataSize - 1; ++i) {
        ASSERT_EQ(bytes[i], 0) << i;
    }
    // A second call finds no vendor block and reports that there was nothing to remove.
    EXPECT_FALSE(data.stripHdmiSupport());
}

// The block behind the vendor block moves down with the detailed timings.
TEST(EdidOldEdidData, StripHdmiSupportMovesTheRestDown)
{
    Data data = imageOf(eHdmi);
    unsigned char* b = bytesOf(data);
    unsigned char* cea = b + kCea;
    // Swap the HDMI block (8 bytes at 14) in front of the speaker block.
    const unsigned char kReordered[] = {0x41, 0x90, 0x23, 0x09, 0x07, 0x07, 0x67, 0x03, 0x0C, 0x00,
                                        0x10, 0x00, 0x80, 0x21, 0x83, 0x7F, 0x00, 0x00, 0xAA, 0xBB};
    // The vendor block (0x67: tag 3, 7 bytes) now starts at 10 and the speaker block (0x83) at 18.
    // 0xAA and 0xBB at 22 stand in the place of the detailed timings.
    std::memcpy(cea + 4, kReordered, sizeof(kReordered));
    cea[2] = 22;
    data.calcCheckSum();
    ASSERT_TRUE(data.stripHdmiSupport());
    // 22 less the 8 bytes of the vendor block. The offset must move with the data, or the timings
    // would be looked for in the wrong place.
    EXPECT_EQ(cea[2], 14);
    const unsigned char kExpected[] = {0x41, 0x90, 0x23, 0x09, 0x07, 0x07, 0x83,
                                       0x7F, 0x00, 0x00, 0xAA, 0xBB, 0x00};
    EXPECT_EQ(std::memcmp(cea + 4, kExpected, sizeof(kExpected)), 0);
    EXPECT_TRUE(data.isValid());
}

TEST(EdidOldEdidData, StripHdmiSupportLeavesImagesWithoutTheBlockAlone)
{
    // In the last row 0x7F is a vendor header with a length of 31, so the block at 14 would reach
    // up to 46.
    const std::function<void(unsigned char*)> kChanges[] = {
        [](unsigned char* b) { b[126] = 0; },
        [](unsigned char* b) { b[kCea] = 0x70; },
        [](unsigned char* b) { b[kCea + 2] = 0; },
        // A length running past the detailed timing offset.
        [](unsigned char* b) { b[kCea + 14] = 0x7F; },
    };
    for (const auto& change : kChanges) {
        Data data = imageOf(eHdmi);
        change(bytesOf(data));
        data.calcCheckSum();
        // Taken after the checksums are renewed, so the comparison covers every byte and shows
        // that a refused call writes nothing at all.
        const Data before = data;
        EXPECT_FALSE(data.stripHdmiSupport());
        EXPECT_EQ(std::memcmp(static_cast<const unsigned char*>(before),
                              static_cast<const unsigned char*>(data), kDataSize),
                  0);
    }
    Data dvi = imageOf(eDvi);
    EXPECT_FALSE(dvi.stripHdmiSupport());
}

}  // namespace
