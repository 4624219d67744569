/*
 * Drives the /EDID node through its text methods and through direct calls, then checks the outcome
 * from several sides: the status text, the slot properties, the writes that reach the recording
 * port writer, the announcements and the settings database. The fixtures start a fresh EDID memory
 * for each test, while cases that need another kind of start build their own. Starting already
 * writes to the ports, so a test that looks at the writes of a later step clears the recorded list
 * first. Ids in texts count from one and indexes in calls from zero, so "E1" is port 0.
 */
#include "EdidMemory.h"
#include "boards/RecordingNotifications.h"
#include "edid/DisplayIdStructure.h"
#include "edid/EdidGroupNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using edid_memory::EdidMemory;
using edid_memory::hex;
using edid_memory::repeated;

namespace {

// Zero-based index of F48, the default handed to the management in start(), for calls that take an
// index instead of an id.
constexpr unsigned kF48 = 47;

// GoogleTest builds a new fixture object for each test, so slots, status and recorded writes never
// carry over from one test to the next.
class EdidManagementTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the bodies can use
    // memory_.management without a null check.
    void SetUp() override { ASSERT_FALSE(memory_.start().hasError()); }

    // The index is zero-based and must name an existing slot, because the result of the lookup is
    // dereferenced directly.
    const unsigned char* image(EdidType::Type type, unsigned index)
    {
        return memory_.management->getStoredEdid(type, index)->getData();
    }
    // Compares the whole stored image. That is more than the 256 bytes "Data" shows for a full
    // EDID, since a DisplayID block can start at byte 256.
    bool sameImage(const unsigned char* a, const unsigned char* b)
    {
        return std::memcmp(a, b, Edid::kSize) == 0;
    }
    // Keeps the order and the full text of the lines, so a caller can check both how often the
    // status was announced and with what value.
    std::vector<std::string> statusChanges(const RecordingNotifications& notifications)
    {
        std::vector<std::string> changes;
        for (const std::string& line : notifications.lines()) {
            // rfind with position 0 can match only at the start of the line, which makes it a
            // prefix test.
            if (line.rfind("CHG /EDID.EdidStatus=", 0) == 0) {
                changes.push_back(line);
            }
        }
        return changes;
    }

    // Declared before memory_, so it is constructed first and destroyed last and is there for the
    // whole life of the EDID memory.
    LogCapture log_;
    EdidMemory memory_;
};

TEST_F(EdidManagementTest, FreshDatabaseEmulatesTheDefaultOnEveryPort)
{
    EXPECT_EQ(memory_.status(), repeated("F48", 24));
    EXPECT_EQ(memory_.get("", "Features"), "DisplayID;");
    // Fatal on a mismatch, because the loop below indexes the list by port. start() attaches the
    // writer after init, and the expected result is one write per port in ascending order.
    ASSERT_EQ(memory_.writer.writes.size(), 24u);
    for (unsigned port = 0; port < 24; ++port) {
        EXPECT_EQ(memory_.writer.writes[port].port, port);
        EXPECT_TRUE(sameImage(memory_.writer.writes[port].image.data(), image(EdidType::F, kF48)));
        // The E slot has to agree with what the writer received: both are the image of F48.
        EXPECT_TRUE(sameImage(image(EdidType::E, port), image(EdidType::F, kF48)));
    }
    EXPECT_EQ(log_.count("does not exist"), 0);
}

TEST_F(EdidManagementTest, GroupsShowEverySlotButTheMissingFactoryNumbers)
{
    // The factory numbers have gaps: F25 has no node although F48 has one, so the count of 95 is
    // not the highest number. The other three counts are the 100, 24 and 24 that start() passes to
    // the constructor.
    EXPECT_EQ(memory_.get("F", "EdidCount"), "95");
    EXPECT_EQ(memory_.get("D", "EdidCount"), "24");
    EXPECT_EQ(memory_.get("U", "EdidCount"), "100");
    EXPECT_EQ(memory_.get("E", "EdidCount"), "24");
    EXPECT_EQ(memory_.find("F/F25"), nullptr);
    EXPECT_NE(memory_.find("F/F48"), nullptr);
    EXPECT_NE(memory_.find("U/U100"), nullptr);
    EXPECT_EQ(memory_.get("F/F48", "PreferredResolution"), "1920x1080p60.00Hz");
    // Only user EDIDs take new bytes.
    EXPECT_NE(memory_.find("U/U1")->getMethod("setData"), nullptr);
    EXPECT_NE(memory_.find("U/U1")->getMethod("setDisplayId"), nullptr);
    for (const char* node : {"F/F48", "D/D1", "E/E1"}) {
        EXPECT_EQ(memory_.find(node)->getMethod("setData"), nullptr) << node;
    }
}

TEST_F(EdidManagementTest, AnEmptyUserSlotShowsAnInvalidImage)
{
    // The slot still has its node and properties. Its descriptive texts are empty rather than
    // errors, and only "Validity" tells that there is no usable EDID.
    EXPECT_EQ(memory_.get("U/U1", "Validity"), "false");
    for (const char* text :
         {"Manufacturer", "PreferredResolution", "AudioInfo", "MonitorName", "Info", "DisplayId"}) {
        EXPECT_EQ(memory_.get("U/U1", text), "") << text;
    }
    // 256 hex digits are 128 bytes, so an empty slot shows one block of zeros, while a filled
    // two-block EDID shows 512 digits.
    EXPECT_EQ(memory_.get("U/U1", "Data"), std::string(256, '0'));
}

TEST_F(EdidManagementTest, SwitchEmulatesEachItemAndAnnouncesTheStatusOnce)
{
    RecordingNotifications notifications;
    EXPECT_EQ(memory_.management->openNode(), BX3_OK);
    // Drops the 24 writes of the start, so that only the ports of the switch remain.
    memory_.writer.writes.clear();
    // Each item is source:target. E1 and E2 are the ports 0 and 1, and both items together give a
    // single announcement that carries the final status.
    EXPECT_EQ(memory_.call("switch", "F48:E1;U1:E2"), BX3_OK);
    EXPECT_EQ(memory_.writer.ports(), (std::vector<unsigned>{0, 1}));
    const std::string expected = "F48;U1;" + repeated("F48", 22);
    EXPECT_EQ(memory_.status(), expected);
    EXPECT_EQ(statusChanges(notifications),
              std::vector<std::string>{"CHG /EDID.EdidStatus=" + expected});
    // An empty user slot is emulated as it is: zeros.
    EXPECT_EQ(memory_.get("E/E2", "Data"), std::string(256, '0'));
}

TEST_F(EdidManagementTest, SwitchStopsAtTheFirstBadItemAndStillAnnounces)
{
    RecordingNotifications notifications;
    EXPECT_EQ(memory_.management->openNode(), BX3_OK);
    // Items are applied from left to right without a rollback: U2 stays on port 1 although X1 then
    // fails the call. The announcement is still due because the status did change.
    EXPECT_EQ(memory_.call("switch", "U2:E1;X1:E2"), BX3_INVALID_VALUE);
    EXPECT_EQ(memory_.status(), "U2;" + repeated("F48", 23));
    EXPECT_EQ(statusChanges(notifications).size(), 1u);
}

TEST_F(EdidManagementTest, RefusedSourcesAndTargetsChangeNothing)
{
    // Rows share one EDID memory and the state is checked after the loop, so a change made by any
    // row would show up there.
    struct Case
    {
        const char* method;
        const char* argument;
        Bx3ErrorCodes_t result;
    };
    // The rows cover an emulated EDID as source, the missing F25, a wrong kind of target, a
    // missing target, numbers outside the range (F0, U101, F200), a factory EDID to delete and an
    // id without its letter. Only E25 gives BX3_ACCESS_DENIED, the code that a refusing writer
    // also leads to; the recording writer takes no index from 24 up.
    const Case cases[] = {
        {"switch", "E1:E2", BX3_INVALID_VALUE},   {"switchAll", "E1", BX3_INVALID_VALUE},
        {"switch", "F25:E1", BX3_INVALID_VALUE},  {"switch", "F48:U1", BX3_INVALID_VALUE},
        {"switch", "F48", BX3_INVALID_VALUE},     {"switch", "F0:E1", BX3_INVALID_VALUE},
        {"copy", "F48:U101", BX3_INVALID_VALUE},  {"copy", "F48:D1", BX3_INVALID_VALUE},
        {"copy", "F200:U1", BX3_INVALID_VALUE},   {"delete", "F1", BX3_INVALID_VALUE},
        {"switch", "F48:E25", BX3_ACCESS_DENIED}, {"switchAll", "48", BX3_INVALID_VALUE},
    };
    memory_.writer.writes.clear();
    for (const Case& entry : cases) {
        EXPECT_EQ(memory_.call(entry.method, entry.argument), entry.result)
            << entry.method << "(" << entry.argument << ")";
    }
    EXPECT_EQ(memory_.status(), repeated("F48", 24));
    EXPECT_TRUE(memory_.writer.writes.empty());
    EXPECT_EQ(memory_.get("U/U1", "Validity"), "false");
}

TEST_F(EdidManagementTest, EmptyArgumentsSucceedAndChangeNoSlot)
{
    // An empty text is a list without items, so there is nothing to refuse and the call succeeds.
    for (const char* method : {"copy", "delete", "switch"}) {
        EXPECT_EQ(memory_.call(method, ""), BX3_OK) << method;
    }
    EXPECT_EQ(memory_.get("U/U1", "Validity"), "false");
    EXPECT_EQ(memory_.status(), repeated("F48", 24));
}

TEST_F(EdidManagementTest, CopyFillsAUserSlotThatShowsAndPersistsIt)
{
    // The semicolon after the last item is allowed and does not count as a further, empty item.
    EXPECT_EQ(memory_.call("copy", "F48:U1;F1:U2;"), BX3_OK);
    EXPECT_EQ(memory_.get("U/U1", "PreferredResolution"), "1920x1080p60.00Hz");
    EXPECT_EQ(memory_.get("U/U1", "Validity"), "true");
    SqlProbe probe(memory_.database.path());
    // The table counts slots from zero, so U1 and U2 are the rows 0 and 1. The length of 256 shows
    // that raw bytes are stored, not the 512 hex digits of "Data".
    EXPECT_EQ(probe.query("SELECT slot, length(data) FROM edids ORDER BY slot;"),
              (SqlProbe::Rows{{"0", "256"}, {"1", "256"}}));
    // The copied F48 brings no DisplayID section, yet slot 0 has a row in this table too, with
    // NULL as its data.
    EXPECT_EQ(probe.query("SELECT slot, data IS NULL FROM displayids WHERE slot = 0;"),
              (SqlProbe::Rows{{"0", "1"}}));
    const std::string data = memory_.get("U/U1", "Data");
    // restart() destroys the management object and reopens the database, so the text read before
    // has to come back without the old object.
    ASSERT_FALSE(memory_.restart().hasError());
    EXPECT_EQ(memory_.get("U/U1", "Data"), data);
    EXPECT_EQ(memory_.get("U/U1", "PreferredResolution"), "1920x1080p60.00Hz");
}

TEST_F(EdidManagementTest, CopyOfAnEmulatedEdidTakesWhatThePortShows)
{
    // An E id is refused as the source of a switch but allowed for a copy. F1 goes to port 2, the
    // copy of E3 goes to user index 1, and the two images must be equal in every byte.
    ASSERT_EQ(memory_.call("switch", "F1:E3"), BX3_OK);
    EXPECT_EQ(memory_.call("copy", "E3:U2"), BX3_OK);
    EXPECT_TRUE(sameImage(image(EdidType::U, 1), image(EdidType::F, 0)));
}

TEST_F(EdidManagementTest, ChangedUserEdidsReachTheirPortsWithoutAStatusChange)
{
    ASSERT_EQ(memory_.call("copy", "F1:U1"), BX3_OK);
    // One user EDID may serve several ports; here it serves the ports 0 and 3.
    ASSERT_EQ(memory_.call("switch", "U1:E1;U1:E4"), BX3_OK);
    // Created after the set-up switch, so the announcement of that switch is not among the
    // recorded lines.
    RecordingNotifications notifications;
    EXPECT_EQ(memory_.management->openNode(), BX3_OK);
    memory_.writer.writes.clear();
    // Overwriting a slot rewrites each port that uses it. The status names ids and not contents,
    // so it still reads U1 and nothing is announced.
    EXPECT_EQ(memory_.call("copy", "F48:U1"), BX3_OK);
    EXPECT_EQ(memory_.writer.ports(), (std::vector<unsigned>{0, 3}));
    EXPECT_TRUE(sameImage(image(EdidType::E, 3), image(EdidType::F, kF48)));

    memory_.writer.writes.clear();
    // Deleting does not send the ports back to the default: they keep U1 and now emulate its
    // zeros. U2 is on no port, so it adds no write.
    EXPECT_EQ(memory_.call("delete", "U1;U2;"), BX3_OK);
    EXPECT_EQ(memory_.writer.ports(), (std::vector<unsigned>{0, 3}));
    EXPECT_EQ(memory_.get("E/E1", "Data"), std::string(256, '0'));
    EXPECT_EQ(memory_.status(), "U1;F48;F48;U1;" + repeated("F48", 20));
    EXPECT_TRUE(statusChanges(notifications).empty());
}

TEST_F(EdidManagementTest, ALearnedEdidReachesThePortsThatUseIt)
{
    ASSERT_EQ(memory_.call("switch", "D2:E5"), BX3_OK);
    memory_.writer.writes.clear();
    // Index 1 is D2, which the switch above put on port 4. Storing the learned image is enough to
    // rewrite that port; no second switch is needed.
    EXPECT_FALSE(
        memory_.management->storeDynamicEdid(1, memory_.management->getStoredEdid(EdidType::F, 0))
            .hasError());
    EXPECT_EQ(memory_.writer.ports(), (std::vector<unsigned>{4}));
    EXPECT_EQ(memory_.get("D/D2", "Validity"), "true");
    // The D slots have the indexes 0 to 23, so 24 is one past the last, and the call must report
    // an error.
    EXPECT_TRUE(memory_.management->storeDynamicEdid(24, nullptr).hasError());
}

TEST_F(EdidManagementTest, SwitchAllStopsWhereTheWriterRefuses)
{
    memory_.writer.refused = {4};
    memory_.writer.writes.clear();
    EXPECT_EQ(memory_.call("switchAll", "F1"), BX3_ACCESS_DENIED);
    // The writer records only what it accepts. It would have accepted the ports 5 to 23, so their
    // absence shows that the run ended at port 4.
    EXPECT_EQ(memory_.writer.ports(), (std::vector<unsigned>{0, 1, 2, 3}));
    // The ports done before the refusal keep F1, and this partial result is also what the database
    // holds. The semicolon is added by hand because repeated() puts separators only between its
    // own ids.
    EXPECT_EQ(memory_.database.stored("/EDID", "EdidStatus"),
              repeated("F1", 4) + ";" + repeated("F48", 20));
    // Without this the writer would refuse port 4 for the reset as well.
    memory_.writer.refused.clear();
    EXPECT_EQ(memory_.call("reset", ""), BX3_OK);
    EXPECT_EQ(memory_.status(), repeated("F48", 24));
}

TEST_F(EdidManagementTest, SetDataKeepsTheDisplayIdAndSetDisplayIdTheData)
{
    ASSERT_EQ(memory_.call("copy", "F48:U1"), BX3_OK);
    unsigned char block[DisplayIdStructure::kBlockSize] = {};
    DisplayIdStructure(block).initialize();
    // Leaves out byte 0, the extension tag, and byte 127, the checksum of the extension block. The
    // 126 bytes between them are the section that setDisplayId takes and "DisplayId" shows.
    const std::string section = hex(block + 1, 126);
    EXPECT_EQ(memory_.callOn("U/U1", "setDisplayId", section), BX3_OK);
    EXPECT_EQ(memory_.get("U/U1", "DisplayId"), section);

    // 256 bytes keep the section in block 2, 128 move it to block 1.
    const std::string base = memory_.get("U/U1", "Data");
    EXPECT_EQ(memory_.callOn("U/U1", "setData", base), BX3_OK);
    // 0x70 is the tag of a DisplayID extension, so it marks the block in which the section was
    // placed.
    EXPECT_EQ(image(EdidType::U, 0)[256], 0x70);
    EXPECT_EQ(memory_.get("U/U1", "DisplayId"), section);

    unsigned char single[Edid::kSize] = {};
    std::memcpy(single, image(EdidType::F, 0), Edid::kBlockSize);
    // The copied base block may announce an extension that is not sent along. The count goes to
    // zero, and since that changes the sum of the block, the checksum has to be computed
    // afterwards.
    single[Edid::kExtensionCountByte] = 0;
    Edid(single).recalculateChecksum();
    EXPECT_EQ(memory_.callOn("U/U1", "setData", hex(single, Edid::kBlockSize)), BX3_OK);
    EXPECT_EQ(image(EdidType::U, 0)[128], 0x70);
    EXPECT_EQ(memory_.get("U/U1", "DisplayId"), section);

    // An empty text is the way to remove the section; it is not refused as a wrong length.
    EXPECT_EQ(memory_.callOn("U/U1", "setDisplayId", ""), BX3_OK);
    EXPECT_EQ(memory_.get("U/U1", "DisplayId"), "");
}

TEST_F(EdidManagementTest, RefusedUserBytesStoreNothing)
{
    ASSERT_EQ(memory_.call("copy", "F48:U1"), BX3_OK);
    const std::string data = memory_.get("U/U1", "Data");
    std::string badChecksum = data;
    // Digits 254 and 255 form byte 127, the checksum of the base block. Picking '1' for a '0' and
    // '0' for anything else makes sure that the digit really changes.
    badChecksum[254] = badChecksum[254] == '0' ? '1' : '0';
    unsigned char block[DisplayIdStructure::kBlockSize] = {};
    DisplayIdStructure(block).initialize();
    // Byte 126 is the last one of the section and holds the section's own checksum, so this block
    // has the right length but a wrong sum.
    block[126] ^= 1;
    struct Case
    {
        const char* method;
        std::string argument;
        Bx3ErrorCodes_t result;
    };
    // 510 digits are 255 bytes, one too few, and 511 end in half a byte. "ZZ" keeps the right
    // length of 512 but is no hex. For setDisplayId, 254 digits are 127 bytes, one more than a
    // section has.
    const Case cases[] = {
        {"setData", data.substr(0, 510), BX3_INVALID_VALUE},
        {"setData", data.substr(0, 511), BX3_INVALID_VALUE},
        {"setData", badChecksum, BX3_INVALID_VALUE},
        {"setData", "ZZ" + data.substr(2), BX3_INVALID_VALUE},
        // Longer than any image: refused as every other wrong length.
        {"setData", std::string(2000, '0'), BX3_INVALID_VALUE},
        {"setData", std::string(4096, '0'), BX3_INVALID_VALUE},
        {"setData", std::string(4098, '0'), BX3_INVALID_VALUE},
        {"setData", std::string(6000, '0'), BX3_INVALID_VALUE},
        {"setDisplayId", std::string(6000, '0'), BX3_INVALID_VALUE},
        {"setDisplayId", hex(block + 1, 126), BX3_INVALID_VALUE},
        {"setDisplayId", std::string(254, '0'), BX3_INVALID_VALUE},
    };
    memory_.writer.writes.clear();
    for (const Case& entry : cases) {
        EXPECT_EQ(memory_.callOn("U/U1", entry.method, entry.argument), entry.result)
            << entry.method << " " << entry.argument.size();
    }
    EXPECT_EQ(memory_.get("U/U1", "Data"), data);
    EXPECT_TRUE(memory_.writer.writes.empty());
}

TEST_F(EdidManagementTest, SetDataReachesThePortsOfTheSlotAtOnce)
{
    // U1 is still empty here, so the ports 0 and 6 emulate zeros until setData fills the slot.
    ASSERT_EQ(memory_.call("switch", "U1:E1;U1:E7"), BX3_OK);
    RecordingNotifications notifications;
    EXPECT_EQ(memory_.management->openNode(), BX3_OK);
    memory_.writer.writes.clear();
    // Holds the first 256 bytes of F48 as hex digits, which is also the form in which "Data"
    // returns them below.
    const std::string f1 = hex(image(EdidType::F, kF48), 256);
    EXPECT_EQ(memory_.callOn("U/U1", "setData", f1), BX3_OK);
    EXPECT_EQ(memory_.writer.ports(), (std::vector<unsigned>{0, 6}));
    EXPECT_EQ(memory_.get("E/E7", "Data"), f1);
    EXPECT_TRUE(statusChanges(notifications).empty());
}

// The stored texts of the status a restart reads.
struct StoredStatus
{
    // Written over the "EdidStatus" value in the database while the daemon's objects from the
    // first start still exist.
    std::string text;
    // The status expected after the restart, and also the text the database must hold by then: the
    // corrected list is stored back.
    std::string loaded;
    // Number of "does not exist on port" lines in the whole log. Not every fallback gives one.
    int warnings;
};

class StoredStatusTest : public ::testing::TestWithParam<StoredStatus>
{
};

TEST_P(StoredStatusTest, LoadsWithPerPortFallBacks)
{
    LogCapture log;
    EdidMemory memory;
    ASSERT_FALSE(memory.start().hasError());
    // The first start has opened the database, so the text can be replaced here, and the restart
    // then loads it.
    memory.database.store("/EDID", "EdidStatus", GetParam().text.c_str());
    ASSERT_FALSE(memory.restart().hasError());
    EXPECT_EQ(memory.status(), GetParam().loaded);
    EXPECT_EQ(log.count("does not exist on port"), GetParam().warnings);
    EXPECT_EQ(memory.database.stored("/EDID", "EdidStatus"), GetParam().loaded);
}

// A bad entry falls back to F48 on its own port only: in "F2;garbage;;U5" the U5 still reaches
// port 4. Lower case is accepted and stored back as upper case, and a short list is filled up with
// F48. F200 falls back silently while D30 gives a warning. 4294967297 is 2^32 + 1 and would become
// 1 in 32 bits; it must not load as F1.
INSTANTIATE_TEST_SUITE_P(
    EdidManagement, StoredStatusTest,
    ::testing::Values(StoredStatus{"U3;" + repeated("F2", 23), "U3;" + repeated("F2", 23), 0},
                      StoredStatus{"F200;" + repeated("F48", 23), repeated("F48", 24), 0},
                      StoredStatus{"D30;" + repeated("U1", 23), "F48;" + repeated("U1", 23), 1},
                      StoredStatus{"u2;d1", "U2;D1;" + repeated("F48", 22), 0},
                      StoredStatus{"F2;garbage;;U5", "F2;F48;F48;U5;" + repeated("F48", 20), 0},
                      StoredStatus{"", repeated("F48", 24), 0},
                      StoredStatus{"F0;F4294967297", repeated("F48", 24), 1}));

TEST(EdidManagementWarningTest, NamesTheMissingEdidThePortAndTheDefault)
{
    LogCapture log;
    EdidMemory memory;
    ASSERT_FALSE(memory.start().hasError());
    memory.database.store("/EDID", "EdidStatus", ("D30;" + repeated("F48", 23)).c_str());
    ASSERT_FALSE(memory.restart().hasError());
    // The message counts ports from one, as the ids do: the first entry of the list is port 1.
    EXPECT_EQ(log.count("Emulated EDID D30 does not exist on port 1, using F48 instead."), 1);
}

TEST(EdidManagementStartTest, PortsTheWriterRefusesStillShowTheirEdid)
{
    LogCapture log;
    EdidMemory memory;
    // Set before start(), so the very first write to each port is refused. The start still
    // succeeds, because start() ignores the result of attaching the writer.
    memory.writer.refused = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                             12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    ASSERT_FALSE(memory.start().hasError());
    EXPECT_EQ(memory.get("E/E1", "PreferredResolution"), "1920x1080p60.00Hz");
    EXPECT_EQ(memory.get("E/E24", "Validity"), "true");
    // Datagrams of a burst may be lost: one is enough.
    EXPECT_GT(log.count("Emulated EDID write failed on port"), 0);
    // Afterwards a refused switch leaves the port as it was.
    EXPECT_EQ(memory.call("switch", "F1:E1"), BX3_ACCESS_DENIED);
    EXPECT_EQ(memory.get("E/E1", "PreferredResolution"), "1920x1080p60.00Hz");
}

// What a switch tells the updater, with what "EdidStatus" held for the port
// at that moment: "one <port> <entry>" or "all <entry of port 1>".
class RecordingUpdater : public EdidStatusUpdaterInterface
{
public:
    explicit RecordingUpdater(EdidManagement* management) : management_(management) {}
    // The entry is read back inside the callback, so the recorded text proves that the new status
    // was already in place when the updater was told.
    void updateOne(unsigned port) override { calls.push_back("one " + entry(port)); }
    void updateAll() override { calls.push_back("all " + entry(0)); }

    std::vector<std::string> calls;

private:
    // The port stays zero-based while the id counts from one: user index 0 on port 0 gives "0=U1".
    std::string entry(unsigned port)
    {
        EdidType::Type type = EdidType::X;
        unsigned index = 0;
        EXPECT_FALSE(management_->getEmulatedEdid(port, &type, &index).hasError());
        return std::to_string(port) + "=" + EdidType::getCharByType(type) +
               std::to_string(index + 1);
    }

    // Not owned: the management object must outlive the updater.
    EdidManagement* management_;
};

// The class-wide updater is the process's: set for one case only.
class EdidUpdaterTest : public EdidManagementTest
{
protected:
    void SetUp() override
    {
        // The override replaces the base version, so the EDID memory has to be started here
        // explicitly.
        EdidManagementTest::SetUp();
        // The pointer is static and survives from test to test; a leftover would point to an
        // updater that is gone.
        ASSERT_EQ(EdidManagement::edidStatusUpdaterInterface.load(), nullptr);
    }
    // Also covers a test that ends early, so that no pointer to a local updater stays behind.
    void TearDown() override { EdidManagement::edidStatusUpdaterInterface = nullptr; }
};

TEST_F(EdidUpdaterTest, IsToldOfEachSwitchedPortOrOfAll)
{
    struct Case
    {
        const char* name;
        std::function<void(EdidMemory&)> action;
        std::vector<std::string> calls;
    };
    auto call = [](const char* method, const char* argument, Bx3ErrorCodes_t result) {
        // Captures by value, because the returned function runs later, when the parameters of this
        // one no longer exist.
        return [=](EdidMemory& memory) { EXPECT_EQ(memory.call(method, argument), result); };
    };
    // The rows run in order on one EDID memory, so each expected text depends only on its own
    // action. A list that fails midway still reports the items done before, while a refused
    // switchAll reports nothing. The copy reports nothing either, since it changes no port's id.
    const Case cases[] = {
        {"switch", call("switch", "U1:E1;F2:E3", BX3_OK), {"one 0=U1", "one 2=F2"}},
        {"switch up to a bad item", call("switch", "U2:E2;X1:E3", BX3_INVALID_VALUE), {"one 1=U2"}},
        {"switch refused by the writer", call("switch", "F48:E25", BX3_ACCESS_DENIED), {}},
        {"switch of an emulated EDID", call("switch", "E1:E2", BX3_INVALID_VALUE), {}},
        {"switchAll", call("switchAll", "F1", BX3_OK), {"all 0=F1"}},
        {"switchAll of an emulated EDID", call("switchAll", "E1", BX3_INVALID_VALUE), {}},
        {"reset", call("reset", "", BX3_OK), {"all 0=F48"}},
        {"copy", call("copy", "F48:U1", BX3_OK), {}},
        {"switchAll refused by the writer",
         [](EdidMemory& memory) {
             memory.writer.refused = {4};
             EXPECT_EQ(memory.call("switchAll", "F2"), BX3_ACCESS_DENIED);
             // The next rows use the same writer, so the refusal must not outlast this one.
             memory.writer.refused.clear();
         },
         {}},
        {"one port, not to be told",
         [](EdidMemory& memory) {
             // Same port as in the row after it; the last argument false is what keeps the updater
             // out.
             EXPECT_FALSE(memory.management->switchOne(EdidType::F, 0, 5, true, false).hasError());
         },
         {}},
        {"one port, to be told",
         [](EdidMemory& memory) {
             EXPECT_FALSE(memory.management->switchOne(EdidType::U, 3, 5, true, true).hasError());
         },
         {"one 5=U4"}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        RecordingUpdater updater(memory_.management.get());
        EdidManagement::edidStatusUpdaterInterface = &updater;
        entry.action(memory_);
        // Detached before the updater goes out of scope at the end of this round.
        EdidManagement::edidStatusUpdaterInterface = nullptr;
        EXPECT_EQ(updater.calls, entry.calls);
    }
}

TEST_F(EdidUpdaterTest, WithoutOneASwitchDoesWhatItDidBefore)
{
    RecordingNotifications notifications;
    EXPECT_EQ(memory_.management->openNode(), BX3_OK);
    memory_.writer.writes.clear();
    EXPECT_EQ(memory_.call("switch", "U1:E1;F2:E3"), BX3_OK);
    EXPECT_EQ(memory_.call("switchAll", "F1"), BX3_OK);
    EXPECT_FALSE(memory_.management->switchOne(EdidType::F, 1, 2, true, true).hasError());
    // switchAll replaces the result of the first switch on every port, then switchOne puts F2
    // (index 1) on port 2.
    EXPECT_EQ(memory_.status(), "F1;F1;F2;" + repeated("F1", 21));
    // Two items, then all 24 ports, then one port. The three calls give one announcement each,
    // however many ports they touch.
    EXPECT_EQ(memory_.writer.writes.size(), 2u + 24u + 1u);
    EXPECT_EQ(statusChanges(notifications).size(), 3u);
}

}  // namespace
