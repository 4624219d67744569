#include "EdidImage.h"
#include "EdidTestImages.h"
#include "EdidViewExerciser.h"
#include "edid/CeaExtension.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

// Entry 44 of the factory catalogue as the generator's description dumps it.
const unsigned char kUniversalHdmi[256] = {
    0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x0B, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x14, 0x01, 0x04, 0x82, 0x00, 0x00, 0x78, 0x0F, 0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26,
    0x0F, 0x50, 0x54, 0xFF, 0xFF, 0x80, 0x61, 0x40, 0x81, 0xC0, 0x81, 0x00, 0x81, 0x80, 0x81, 0x8F,
    0xA9, 0x40, 0xD1, 0xC0, 0xD1, 0x00, 0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C,
    0x45, 0x00, 0x80, 0x38, 0x74, 0x00, 0x00, 0x1E, 0x02, 0x3A, 0x80, 0xD0, 0x72, 0x38, 0x2D, 0x40,
    0x10, 0x2C, 0x45, 0x80, 0x80, 0x38, 0x74, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, 0xFD, 0x00, 0x0F,
    0x78, 0x0F, 0xFF, 0x11, 0x04, 0x11, 0x50, 0x00, 0xF8, 0x38, 0xF0, 0x3C, 0x00, 0x00, 0x00, 0xFC,
    0x00, 0x55, 0x6E, 0x69, 0x76, 0x5F, 0x48, 0x44, 0x4D, 0x49, 0x5F, 0x41, 0x4C, 0x4C, 0x01, 0xAF,
    0x02, 0x03, 0x52, 0xF1, 0x5C, 0x90, 0x84, 0x83, 0x01, 0x12, 0x13, 0x07, 0x14, 0x05, 0x20, 0x21,
    0x22, 0x1F, 0x09, 0x0B, 0x0D, 0x0F, 0x16, 0x18, 0x1A, 0x1C, 0x1E, 0x24, 0x26, 0x2E, 0x2F, 0x31,
    0x33, 0x3E, 0x09, 0x7F, 0x07, 0x0F, 0x7F, 0x07, 0x17, 0x7F, 0xFF, 0x3F, 0x7F, 0xFF, 0x37, 0x7F,
    0xFF, 0x57, 0x7F, 0x00, 0x5F, 0x7F, 0x01, 0x67, 0x7F, 0x00, 0x6F, 0x7F, 0x00, 0x77, 0x7F, 0x00,
    0x83, 0x7F, 0x00, 0x00, 0x68, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x80, 0x21, 0x00, 0xE4, 0x0D, 0x10,
    0x1F, 0x04, 0x01, 0x1D, 0x00, 0x72, 0x51, 0xD0, 0x1E, 0x20, 0x6E, 0x28, 0x55, 0x00, 0x00, 0xD0,
    0x52, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0};

// The CEA block of entry 133 (its data blocks; the rest is zero up to the
// checksum 0xC2).
const unsigned char kHdmi2Cea[] = {
    0x02, 0x03, 0x45, 0xC0, 0x41, 0x01, 0x3E, 0x09, 0x7F, 0x07, 0x0F, 0x7F, 0x07, 0x17,
    0x7F, 0xFF, 0x3F, 0x7F, 0xFF, 0x37, 0x7F, 0xFF, 0x57, 0x7F, 0x00, 0x5F, 0x7F, 0x01,
    0x67, 0x7F, 0x00, 0x6F, 0x7F, 0x00, 0x77, 0x7F, 0x00, 0x83, 0x7F, 0x00, 0x00, 0x68,
    0x03, 0x0C, 0x00, 0x10, 0x00, 0x80, 0x21, 0x00, 0x67, 0xD8, 0x5D, 0xC4, 0x01, 0x78,
    0x80, 0x00, 0xE2, 0x0D, 0x01, 0xE3, 0x06, 0x05, 0x01, 0xE3, 0x05, 0xC0, 0x00};

using Builder = void (*)(Edid);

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
    for (unsigned i = 0; i < sizeof(kUniversalHdmi); ++i) {
        ASSERT_EQ(image.bytes[i], kUniversalHdmi[i]) << "byte " << i;
    }
    for (unsigned i = sizeof(kUniversalHdmi); i < Edid::kSize; ++i) {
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
        const unsigned char expected = i < sizeof(kHdmi2Cea) ? kHdmi2Cea[i] : (i == 127 ? 0xC2 : 0);
        ASSERT_EQ(image.bytes[128 + i], expected) << "byte " << 128 + i;
    }
    const Edid edid = image.edid();
    EXPECT_EQ(edid.getExtensionCount(), 1);
    EXPECT_FALSE(edid.hasDisplayId());
    EXPECT_TRUE(edid.hasDisplayIdIgnoreExtensionCount());
    EXPECT_TRUE(edid.isHeaderAndChecksumValid());
    EXPECT_EQ(image.bytes[382], 0x38);
    EXPECT_EQ(image.bytes[383], 0x90);
}

TEST(EdidImages, EveryBuiltImageIsStructurallyValid)
{
    for (const Named& named : kImages) {
        EdidImage image;
        named.build(image.edid());
        EXPECT_TRUE(image.edid().isHeaderAndChecksumValid()) << named.name;
        EXPECT_TRUE(image.edid().isValid()) << named.name;
        CeaExtension cea(image.edid().getExtensionData());
        if (image.edid().hasCeaExtension()) {
            EXPECT_TRUE(cea.isValid()) << named.name;
        }
    }
}

// Runs the independent decoder over one image file; gives its exit status
// and what it printed.
int decode(const std::string& file, std::string* output)
{
    const std::string command = "edid-decode -s '" + file + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        output->append(buffer, got);
    }
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The images the views build must decode without a checksum complaint from
// a decoder nobody here wrote. Its conformity verdict is no criterion.
TEST(EdidImages, AnIndependentDecoderReadsThemWithoutChecksumErrors)
{
    char directory[] = "/tmp/edid-decode-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    for (const Named& named : kImages) {
        EdidImage image;
        named.build(image.edid());
        const std::string file = std::string(directory) + "/" + named.name + ".bin";
        {
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(image.bytes), sizeof(image.bytes));
        }
        std::string output;
        EXPECT_EQ(decode(file, &output), 0) << named.name << ":\n" << output;
        EXPECT_EQ(output.find("(should be"), std::string::npos) << named.name << ":\n" << output;
        EXPECT_NE(output.find(std::string("Block 1, ") + named.block1 + ":"), std::string::npos)
            << named.name << ":\n"
            << output;
        EXPECT_NE(output.find(std::string("Block 2, ") + named.block2 + ":"), std::string::npos)
            << named.name << ":\n"
            << output;
    }
    std::filesystem::remove_all(directory);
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
    unsigned char buffer[EdidViewExerciser::kImageSize + 64];
    std::memset(buffer, 0, EdidViewExerciser::kImageSize);
    std::memset(buffer + EdidViewExerciser::kImageSize, 0x5A, 64);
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
    EXPECT_GT(files, 0);
}

// Damaged variants of the built images: every length and count byte of the
// extension blocks set to extremes.
TEST(EdidFuzzInput, DamagedImagesStayInsideTheirImage)
{
    std::mt19937 random(25);
    for (const Named& named : kImages) {
        EdidImage original;
        named.build(original.edid());
        for (unsigned round = 0; round < 400; ++round) {
            EdidImage image = original;
            image.bytes[126] = static_cast<unsigned char>(random() % 4);
            image.bytes[256] = (round & 1) != 0 ? 0x02 : 0x70;
            for (unsigned n = 0; n < 6; ++n) {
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
