/*
 * Exercises three storages through the same read, write and fill calls: a block of memory, a
 * window that shifts its offsets into another storage, and a file. The calls return an error code,
 * which is 1 for a range that does not fit and 2 when the file cannot serve the request. The
 * memory tests look at the backing vector directly, so they show where the bytes really landed.
 */
#include "runtime/SystemRoot.h"
#include "runtime/hw/FileAccess.h"
#include "runtime/hw/MemoryMappedRandomAccessStorage.h"
#include "runtime/hw/RangeOffsetRandomAccessStorage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

// Each byte holds its own index, so a value read back tells which offset it came from.
std::vector<uint8_t> counting(size_t size)
{
    std::vector<uint8_t> memory(size);
    for (size_t i = 0; i < size; ++i) {
        memory[i] = static_cast<uint8_t>(i);
    }
    return memory;
}

TEST(MemoryMappedRandomAccessStorage, ReadsWritesAndFillsInsideItsBlock)
{
    std::vector<uint8_t> memory = counting(64);
    MemoryMappedRandomAccessStorage storage(memory.data(), 64);
    EXPECT_EQ(storage.getSize(), 64u);
    uint8_t out[4] = {};
    EXPECT_FALSE(storage.read(60, out, 4).hasError());
    EXPECT_THAT(out, ElementsAre(60, 61, 62, 63));
    // 61 + 4 = 65, one byte past the end of the 64-byte block.
    EXPECT_EQ(storage.read(61, out, 4).getValue(), 1u);
    const uint8_t in[2] = {0xAA, 0xBB};
    EXPECT_FALSE(storage.write(0, in, 2).hasError());
    EXPECT_FALSE(storage.fill(2, 0xCC, 2).hasError());
    EXPECT_THAT(std::vector<uint8_t>(memory.begin(), memory.begin() + 5),
                ElementsAre(0xAA, 0xBB, 0xCC, 0xCC, 4));
    EXPECT_EQ(storage.fill(64, 0, 1).getValue(), 1u);
    // An empty range may start exactly at the end, as 64 + 0 still fits; one that starts at 65 may
    // not.
    EXPECT_FALSE(storage.fill(64, 0, 0).hasError());
    EXPECT_TRUE(storage.isValidRange(64, 0));
    EXPECT_FALSE(storage.isValidRange(65, 0));
    // In 32 bits 1 + 0xFFFFFFFF wraps to 0, so a check on the plain sum would accept this range.
    EXPECT_FALSE(storage.isValidRange(1, 0xFFFFFFFF));
}

TEST(RangeOffsetRandomAccessStorage, WindowChecksItsOwnRangeAndShiftsOffsets)
{
    std::vector<uint8_t> memory = counting(64);
    MemoryMappedRandomAccessStorage below(memory.data(), 64);
    RangeOffsetRandomAccessStorage window(&below, 32, 16);
    EXPECT_EQ(window.getSize(), 16u);
    uint8_t out[4] = {};
    // 14 + 4 = 18 passes the window's 16 bytes. The block below could serve 32 + 14 = 46, so the
    // refusal has to come from the window.
    EXPECT_EQ(window.read(14, out, 4).getValue(), 1u);
    EXPECT_FALSE(window.read(12, out, 4).hasError());
    EXPECT_THAT(out, ElementsAre(44, 45, 46, 47));

    const uint8_t in[1] = {0xEE};
    EXPECT_FALSE(window.write(0, in, 1).hasError());
    EXPECT_EQ(memory[32], 0xEE);
    EXPECT_FALSE(window.fill(15, 0x11, 1).hasError());
    EXPECT_EQ(memory[47], 0x11);

    // The storage below does its own check for a window that reaches past it.
    window.changeRange(60, 16);
    // Eight bytes fit the window, but 60 + 8 = 68 passes the 64 bytes below.
    EXPECT_EQ(window.read(0, out, 8).getValue(), 1u);
    // A window near the top of the 32-bit space does not wrap round to 0.
    window.changeRange(0xFFFFFFF0, 0x20);
    // 0xFFFFFFF0 + 0x18 cut to 32 bits is 8, a valid offset below, so a wrapped read would succeed
    // with the wrong byte.
    EXPECT_EQ(window.read(0x18, out, 1).getValue(), 1u);
}

class FileAccessTest : public ::testing::Test
{
protected:
    // The running test's name is part of the path, so the tests do not share a file.
    std::string path_ = bxr::SystemRoot::get() + "/storage-" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

TEST_F(FileAccessTest, WriteCreatesTheFileAndReadGetsItBack)
{
    FileAccess file(path_.c_str());
    EXPECT_EQ(file.getSize(), 0u);
    const uint8_t data[3] = {1, 2, 3};
    EXPECT_FALSE(file.write(4, data, 3).hasError());
    // Three bytes written at offset 4 of a new file make it 4 + 3 = 7 bytes long.
    EXPECT_EQ(file.getSize(), 7u);
    EXPECT_FALSE(file.fill(0, 0x55, 4).hasError());
    uint8_t out[7] = {};
    EXPECT_FALSE(file.read(0, out, 7).hasError());
    EXPECT_THAT(out, ElementsAre(0x55, 0x55, 0x55, 0x55, 1, 2, 3));
}

TEST_F(FileAccessTest, MissingOrShortFileIsAMediumFailure)
{
    // FileAccess keeps the text by pointer.
    const std::string none = path_ + "-none";
    const std::string inMissingDirectory = path_ + "-none/file";
    FileAccess missing(none.c_str());
    uint8_t out[4] = {};
    EXPECT_EQ(missing.read(0, out, 4).getValue(), 2u);

    std::ofstream(path_) << "ab";
    FileAccess shortFile(path_.c_str());
    // Only two of the four bytes exist, and a partial read counts as a failure.
    EXPECT_EQ(shortFile.read(0, out, 4).getValue(), 2u);
    EXPECT_FALSE(shortFile.read(0, out, 2).hasError());

    FileAccess inDirectoryThatIsMissing(inMissingDirectory.c_str());
    EXPECT_EQ(inDirectoryThatIsMissing.write(0, out, 1).getValue(), 2u);
    EXPECT_EQ(inDirectoryThatIsMissing.fill(0, 0, 1).getValue(), 2u);
}

}  // namespace
