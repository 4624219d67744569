/*
 * Checks the images made by the EDID builders in three ways: byte by byte against factory dumps,
 * by the views' own validity checks, and by an external decoder. The same images, damaged at
 * random, and kept fuzz inputs then go through the view exerciser in a guarded buffer. The table
 * kImages feeds the validity, decoder and damage tests, so a new entry there is covered by all
 * three. Builders write through an Edid view into a zeroed EdidImage, so bytes they leave alone
 * stay 0.
 */
#include "EdidDecode.h"
#include "EdidImage.h"
#include "EdidTestImages.h"
#include "EdidViewExerciser.h"
#include "FactoryDumps.h"
#include "edid/CeaExtension.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

using Builder = void (*)(Edid);

// A block left at zero has tag 0x00, which the decoder reports as an unknown block; hence those
// names for unused blocks.
const struct Named
{
    const char* name;
    Builder build;
    const char* block1;  // how the decoder names the extension blocks
    const char* block2;
} kImages[] = {
    {"dvi", EdidTestImages::buildDvi, "Unknown EDID Extension Block 0x00",
     "Unknown EDID Extension Block 0x00"},
    {"universal-hdmi", EdidTestImages::buildUniversalHdmi, "CTA-861 Extension Block",
     "Unknown EDID Extension Block 0x00"},
    {"hdmi2-displayid", EdidTestImages::buildHdmi2WithDisplayId, "CTA-861 Extension Block",
     "DisplayID Extension Block"},
    {"hdmi2-420", EdidTestImages::buildHdmi2With420, "CTA-861 Extension Block",
     "Unknown EDID Extension Block 0x00"},
};

TEST(EdidImages, UniversalHdmiMatchesTheFactoryDump)
{
    EdidImage image;
    EdidTestImages::buildUniversalHdmi(image.edid());
    for (unsigned i = 0; i < sizeof(FactoryDumps::kUniversalHdmiAll); ++i) {
        ASSERT_EQ(image.bytes[i], FactoryDumps::kUniversalHdmiAll[i]) << "byte " << i;
    }
    // The dump is shorter than the image, and whatever follows it must still be zero.
    for (unsigned i = sizeof(FactoryDumps::kUniversalHdmiAll); i < Edid::kSize; ++i) {
        ASSERT_EQ(image.bytes[i], 0) << "byte " << i;
    }
    EXPECT_TRUE(image.edid().isHeaderAndChecksumValid());
    EXPECT_TRUE(image.edid().isValid());
}

TEST(EdidImages, Hdmi2CeaBlockMatchesTheFactoryDump)
{
    EdidImage image;
    EdidTestImages::buildHdmi2WithDisplayId(image.edid());
    for (unsigned i = 0; i < 128; ++i) {
        // The dump holds just the start of the block. The rest must be zero up to byte 127, the
        // checksum, which is kept apart.
        const unsigned char expected = i < sizeof(FactoryDumps::kHdmi2CeaHead)
                                           ? FactoryDumps::kHdmi2CeaHead[i]
                                           : (i == 127 ? FactoryDumps::kHdmi2CeaChecksum : 0);
        ASSERT_EQ(image.bytes[128 + i], expected) << "byte " << 128 + i;
    }
    const Edid edid = image.edid();
    // The base block announces one extension although a DisplayID block sits at offset 256. The
    // normal query therefore denies it, and the one that ignores the count finds it.
    EXPECT_EQ(edid.getExtensionCount(), 1);
    EXPECT_FALSE(edid.hasDisplayId());
    EXPECT_TRUE(edid.hasDisplayIdIgnoreExtensionCount());
    EXPECT_TRUE(edid.isHeaderAndChecksumValid());
    for (unsigned i = 0; i < 128; ++i) {
        ASSERT_EQ(image.bytes[256 + i], FactoryDumps::kHdmi2DisplayId[i]) << "byte " << 256 + i;
    }
}

TEST(EdidImages, EveryBuiltImageIsStructurallyValid)
{
    for (const Named& named : kImages) {
        EdidImage image;
        named.build(image.edid());
        EXPECT_TRUE(image.edid().isHeaderAndChecksumValid()) << named.name;
        EXPECT_TRUE(image.edid().isValid()) << named.name;
        CeaExtension cea(image.edid().getExtensionData());
        // The DVI image has no CEA block, so the view's validity is asked only where one is
        // present.
        if (image.edid().hasCeaExtension()) {
            EXPECT_TRUE(cea.isValid()) << named.name;
        }
    }
}

// The images the views build must decode without a checksum complaint from
// a decoder nobody here wrote. Its conformity verdict is no criterion.
TEST(EdidImages, AnIndependentDecoderReadsThemWithoutChecksumErrors)
{
    const EdidDecode::TempDirectory directory;
    ASSERT_FALSE(directory.path().empty());
    for (const Named& named : kImages) {
        EdidImage image;
        named.build(image.edid());
        std::string output;
        // The decoder gets all 384 bytes, so it is expected to name block 2 even where the image
        // announces a single extension.
        EXPECT_EQ(EdidDecode::run(directory.path(), named.name, image.bytes, sizeof(image.bytes),
                                  &output),
                  0)
            << named.name << ":\n"
            << output;
        // The decoder prints this text next to a checksum that does not match.
        EXPECT_EQ(output.find("(should be"), std::string::npos) << named.name << ":\n" << output;
        EXPECT_NE(output.find(std::string("Block 1, ") + named.block1 + ":"), std::string::npos)
            << named.name << ":\n"
            << output;
        EXPECT_NE(output.find(std::string("Block 2, ") + named.block2 + ":"), std::string::npos)
            << named.name << ":\n"
            << output;
    }
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each input becomes one image, cut or zero-padded to 384 bytes and placed
// before a guard that no view may write.
std::string exercise(const std::string& bytes)
{
    // The 64 bytes behind the image are filled with 0x5A, so a write just past the end shows up as
    // a changed byte. An empty result means that the exerciser found no failure and the guard is
    // intact.
    unsigned char buffer[EdidViewExerciser::kImageSize + 64];
    std::memset(buffer, 0, EdidViewExerciser::kImageSize);
    std::memset(buffer + EdidViewExerciser::kImageSize, 0x5A, 64);
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): bytes, not a text
    std::memcpy(buffer, bytes.data(),
                std::min<std::size_t>(bytes.size(), EdidViewExerciser::kImageSize));
    std::string failure = EdidViewExerciser::run(buffer);
    for (unsigned i = EdidViewExerciser::kImageSize; i < sizeof(buffer); ++i) {
        if (buffer[i] != 0x5A) {
            failure += " a view wrote behind the image";
            break;
        }
    }
    return failure;
}

TEST(EdidFuzzInput, KeptInputsStayInsideTheirImage)
{
    int files = 0;
    // The paths are joined as adjacent literals, so ZARN_FUZZ_DIR must be defined as a string
    // literal.
    for (const char* directory :
         {ZARN_FUZZ_DIR "/edid/corpus", ZARN_FUZZ_DIR "/edid/regressions"}) {
        if (!std::filesystem::exists(directory)) {
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            EXPECT_EQ(exercise(readFile(entry.path())), "") << entry.path();
            ++files;
        }
    }
    // A missing directory is skipped, so without this check the test would pass with no input at
    // all.
    EXPECT_GT(files, 0);
}

// Damaged variants of the built images: every length and count byte of the
// extension blocks set to extremes.
TEST(EdidFuzzInput, DamagedImagesStayInsideTheirImage)
{
    // The fixed seed repeats the same damage in each run, so a reported round can be reproduced.
    // The generator runs on across images, so reordering kImages changes the variants.
    std::mt19937 random(25);
    for (const Named& named : kImages) {
        EdidImage original;
        named.build(original.edid());
        for (unsigned round = 0; round < 400; ++round) {
            EdidImage image = original;
            // Byte 126 is the extension count. Values 0 to 3 include one more than the two
            // extension blocks that fit.
            image.bytes[126] = static_cast<unsigned char>(random() % 4);
            // Odd rounds tag the third block as CEA, even rounds as DisplayID, so both parsers
            // meet damaged data there.
            image.bytes[256] = (round & 1) != 0 ? 0x02 : 0x70;
            for (unsigned n = 0; n < 6; ++n) {
                // Offsets run from 128 to 383, both extension blocks. A hit may also replace the
                // tag just set or an earlier damaged byte.
                const unsigned offset = 128 + random() % 256;
                const unsigned char values[] = {0x00, 0x1F, 0x3F, 0x7F, 0xE0, 0xFF, 0x80, 0x04};
                image.bytes[offset] = values[random() % sizeof(values)];
            }
            const std::string bytes(reinterpret_cast<char*>(image.bytes), sizeof(image.bytes));
            ASSERT_EQ(exercise(bytes), "") << named.name << " round " << round;
        }
    }
}

}  // namespace
