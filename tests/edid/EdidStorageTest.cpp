/*
 * Checks what EDID storages do on a write: where the image lands, who is told and what a failure
 * leaves behind. The storages range from plain memory, through a memory cache in front of a
 * writer, to the database. RecordingCallback notes the notifications, and sample() makes images
 * that differ in byte 20. In the cached and database cases a failed write leaves the slot as it
 * was and calls no callback. The database cases look at the tables through a separate SqlProbe.
 */
#include "EdidMemory.h"
#include "edid/CachedEdidStorage.h"
#include "edid/DatabaseEdidStorage.h"
#include "edid/DisplayIdStructure.h"
#include "edid/EdidStorageWriteCallbackInterface.h"
#include "edid/RandomAccessEdidStorage.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Appends (id, index) to a list that several callbacks may share, which makes the order between
// them visible. The list is not owned and has to outlive the callback.
struct RecordingCallback : EdidStorageWriteCallbackInterface
{
    RecordingCallback(std::vector<std::pair<int, unsigned>>* record, int name)
        : calls(record), id(name)
    {}
    void onEdidWrite(EdidStorageWriteInterface* writer, unsigned index) override
    {
        lastWriter = writer;
        calls->push_back({id, index});
    }
    std::vector<std::pair<int, unsigned>>* calls;
    int id;
    EdidStorageWriteInterface* lastWriter = nullptr;
};

// Refuses with an error of two parts, so that a test can see whether the whole of it is passed on.
struct RefusingWriter : EdidStorageWriteInterface
{
    ErrorCode store(unsigned, const Edid*) override { return ErrorCode(1).addError(2); }
    void setCallbackInterface(EdidStorageWriteCallbackInterface*) override {}
};

// A base block with a valid header and checksum whose byte 20 tells it apart.
std::array<unsigned char, Edid::kSize> sample(unsigned char mark)
{
    std::array<unsigned char, Edid::kSize> image{};
    Edid edid(image.data());
    edid.initialize();
    image[20] = mark;
    // The mark changes the byte sum, so the checksum comes last.
    edid.recalculateChecksum();
    return image;
}

TEST(RandomAccessEdidStorageTest, CallbacksFollowEveryWriteInTheirOrder)
{
    RandomAccessEdidStorage storage(3);
    std::vector<std::pair<int, unsigned>> calls;
    RecordingCallback first(&calls, 1);
    RecordingCallback second(&calls, 2);
    storage.setCallbackInterface(&first);
    // The second registration adds to the first instead of replacing it.
    storage.setCallbackInterface(&second);
    auto image = sample(7);
    Edid edid(image.data());
    EXPECT_FALSE(storage.store(2, &edid).hasError());
    EXPECT_EQ(calls, (std::vector<std::pair<int, unsigned>>{{1, 2}, {2, 2}}));
    EXPECT_EQ(first.lastWriter, static_cast<EdidStorageWriteInterface*>(&storage));
    EXPECT_EQ(second.lastWriter, first.lastWriter);
    EXPECT_EQ(storage.getEdidData(2)[20], 7);
    // Beyond the count: nothing written, nobody told, still OK.
    EXPECT_FALSE(storage.store(3, &edid).hasError());
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(storage.getEdid(3), nullptr);
    EXPECT_EQ(storage.getEdidData(0)[0], 0);
}

TEST(CachedEdidStorageTest, AWriterRefusalLeavesTheSlotAndIsPassedOn)
{
    CachedEdidStorage storage(2);
    std::vector<std::pair<int, unsigned>> calls;
    RecordingCallback callback(&calls, 1);
    storage.setCallbackInterface(&callback);
    auto image = sample(9);
    Edid edid(image.data());
    EXPECT_FALSE(storage.store(0, &edid).hasError());  // no writer: memory only
    RefusingWriter writer;
    storage.setStorage(&writer);
    auto other = sample(5);
    Edid refused(other.data());
    const ErrorCode result = storage.store(0, &refused);
    EXPECT_EQ(result.getValue(), ErrorCode(1).addError(2).getValue());
    EXPECT_EQ(storage.getEdidData(0)[20], 9);
    // The one call stems from the first store, which had no writer.
    EXPECT_EQ(calls.size(), 1u);
}

class DatabaseEdidStorageTest : public ::testing::Test
{
protected:
    // Opens a new SqlProbe on the database path for the query, so the answer does not come from
    // the memory of a storage.
    SqlProbe::Rows rows(const std::string& sql)
    {
        SqlProbe probe(database_.path());
        return probe.query(sql);
    }

    // Before the database opens.
    struct Tables
    {
        Tables() { edid_memory::registerEdidModels(); }
    } tables_;
    // Members are constructed in the order of their declaration: tables_ registers the models
    // before database_ opens. Moving it down would break that.
    FreshSystemRoot root_;
    SettingsDatabase database_;
};

TEST_F(DatabaseEdidStorageTest, ImagesGoToBothTablesAndComeBack)
{
    // Four slots that start at row number 100: slot 0 is row 100, slot 1 is row 101.
    DatabaseEdidStorage storage(4, 100);
    auto plain = sample(1);
    auto withDisplayId = sample(2);
    DisplayIdStructure(withDisplayId.data() + 256).initialize();
    Edid first(plain.data());
    Edid second(withDisplayId.data());
    EXPECT_FALSE(storage.store(0, &first).hasError());
    EXPECT_FALSE(storage.store(1, &second).hasError());
    EXPECT_FALSE(storage.store(1, &second).hasError());  // replaces its row
    EXPECT_EQ(rows("SELECT slot, length(data) FROM edids ORDER BY slot;"),
              (SqlProbe::Rows{{"100", "256"}, {"101", "256"}}));
    // The first 256 bytes of an image go to edids and its third 128-byte block goes to displayids.
    // An image without a DisplayID section still gets a displayids row, with NULL as its data.
    EXPECT_EQ(rows("SELECT slot, data IS NULL, length(data) FROM displayids ORDER BY slot;"),
              (SqlProbe::Rows{{"100", "1", "NULL"}, {"101", "0", "128"}}));

    DatabaseEdidStorage reloaded(4, 100);
    ASSERT_FALSE(reloaded.load().hasError());
    EXPECT_EQ(std::memcmp(reloaded.getEdidData(0), plain.data(), Edid::kSize), 0);
    EXPECT_EQ(std::memcmp(reloaded.getEdidData(1), withDisplayId.data(), Edid::kSize), 0);
    const std::array<unsigned char, Edid::kSize> zeros{};
    // Slot 3 was not stored and loads as zeros.
    EXPECT_EQ(std::memcmp(reloaded.getEdidData(3), zeros.data(), Edid::kSize), 0);
}

TEST_F(DatabaseEdidStorageTest, ASlotBeyondTheCountWritesNoRow)
{
    DatabaseEdidStorage storage(100, 0);
    auto image = sample(3);
    Edid edid(image.data());
    // Slot 100 is the first one past a count of 100. RandomAccessEdidStorage answers OK in such a
    // case, while this storage reports error 2.
    EXPECT_EQ(storage.store(100, &edid).getLastError(), 2u);
    EXPECT_EQ(rows("SELECT count(*) FROM edids;"), (SqlProbe::Rows{{"0"}}));
}

TEST_F(DatabaseEdidStorageTest, AFailedWriteKeepsBothRowsAndTheSlot)
{
    DatabaseEdidStorage storage(2, 0);
    std::vector<std::pair<int, unsigned>> calls;
    RecordingCallback callback(&calls, 1);
    storage.setCallbackInterface(&callback);
    auto old = sample(4);
    Edid first(old.data());
    ASSERT_FALSE(storage.store(0, &first).hasError());
    const SqlProbe::Rows before = rows("SELECT hex(data) FROM edids;");
    // The second table cannot take the row: the first keeps its old one.
    SqlProbe probe(database_.path());
    // The trigger aborts an insert into displayids, so a change already made to edids must not
    // survive either.
    ASSERT_TRUE(
        probe.run("CREATE TRIGGER refuse BEFORE INSERT ON displayids BEGIN "
                  "SELECT RAISE(ABORT, 'refused'); END;"));
    auto replacement = sample(6);
    Edid second(replacement.data());
    EXPECT_EQ(storage.store(0, &second).getLastError(), 1u);
    EXPECT_EQ(rows("SELECT hex(data) FROM edids;"), before);
    EXPECT_EQ(storage.getEdidData(0)[20], 4);
    EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
