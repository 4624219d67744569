// The push of emulated EDIDs to the input boards and the EDIDs learned from
// output boards, with the chassis's emulated boards in the test's own
// control network.
#include "EdidMemory.h"
#include "boards/BoardFrame.h"
#include "edid/DisplayIdStructure.h"
#include "edid/EdidHandler.h"
#include "edid/FactoryEdidGenerator.h"
#include "routing/RoomConfig.h"
#include "sim/BoardEmulator.h"
#include "support/SqlProbe.h"
#include "support/WaitTimeout.h"

#include <gtest/gtest.h>

namespace {

using board_frame::BoardFrame;
using edid_memory::hex;

constexpr int kWaitMs = kTestWaitMs;

// Registers the EDID tables before the frame opens its database.
struct EdidTables
{
    EdidTables() { edid_memory::registerEdidModels(); }
};

// Connects handler, board manager and EDID management to each other for a test. Members are built
// in declaration order: the tables must be registered before the frame opens its database, and the
// handler takes its manager from the finished frame. The raw pointers handed out in SetUp are
// taken back in TearDown.
class EdidHandlerTest : public ::testing::Test
{
protected:
    explicit EdidHandlerTest(BoardFrame::Options options = BoardFrame::Options())
        : frame_(options), handler_(frame_.manager)
    {}
    void SetUp() override
    {
        // The assertions return from SetUp at the first failure, so a test never runs on a
        // half-built chassis.
        ASSERT_TRUE(frame_.control.isReady());
        ASSERT_EQ(frame_.init(), 0);
        frame_.manager->setEdidHandler(&handler_);
        root_ = std::make_shared<Bx3Node>("");
        management_ = std::make_shared<EdidManagement>(100, 24, 24, zarnFactoryEdidTable,
                                                       zarnFactoryEdidCount, EdidType::F, 48);
        root_->addChildNode(management_);
        RoomConfig::setEdidManagement(management_.get());
        ASSERT_FALSE(management_->init(true).hasError());
        // From here on a switch in the management reaches the handler. Before any switch, port 0
        // already holds the F image at index 47, as PortsWithoutABoardKeepTheImageForIt checks.
        management_->assignInputPortWriteInterface(&handler_).ignoreErrorCheck();
    }
    // The frame stops before the pointers go, so a running manager does not lose its handler. Both
    // pointers must be cleared here because management_ and handler_ are destroyed before frame_.
    void TearDown() override
    {
        frame_.stop();
        RoomConfig::setEdidManagement(nullptr);
        frame_.manager->setEdidHandler(nullptr);
    }
    // Seats the board before the frame starts, so a test that needs a second board must seat it
    // before calling this. A failed ASSERT leaves just this helper, which is why callers wrap it
    // in ASSERT_NO_FATAL_FAILURE.
    void startWith(const std::string& slot, const std::string& kind)
    {
        ASSERT_EQ(frame_.seat(slot, kind), "");
        frame_.start();
        ASSERT_TRUE(frame_.waitForStatus(slot, "Operational")) << frame_.status(slot);
    }
    Bx3ErrorCodes_t call(const char* method, const char* argument)
    {
        char result[64] = {};
        return management_->callMethod(method, argument, result, sizeof result);
    }
    // The index counts from 0, so F1 is index 0. With 256 bytes the text covers the base block and
    // the first extension; Edid::kSize adds the third block.
    std::string imageText(EdidType::Type type, unsigned index, unsigned bytes)
    {
        return hex(management_->getStoredEdid(type, index)->getData(), bytes);
    }
    // The port counts from 0, so E6 is port 5. The buffer starts zeroed and gives an empty text if
    // the handler writes nothing.
    std::string emulated(unsigned port)
    {
        char text[EdidHandlerInterface::kImageTextSize] = {};
        handler_.getEmulatedEdid(port, text);
        return text;
    }

    EdidTables tables_;
    BoardFrame frame_;
    EdidHandler handler_;
    std::shared_ptr<Bx3Node> root_;
    std::shared_ptr<EdidManagement> management_;
};

// An input board carries four ports: E6 is index 5, and 5 / 4 = 1 selects IB2 while 5 % 4 = 1
// selects its E2.
TEST_F(EdidHandlerTest, ASwitchReachesTheInputBoardOfThePort)
{
    ASSERT_NO_FATAL_FAILURE(startWith("IB2", "IB"));
    sim::BoardEmulator* ib2 = frame_.emulator("IB2");
    ASSERT_EQ(call("switch", "F1:E6"), BX3_OK);
    const std::string data = "SET /EDID/E/E2.Data=" + imageText(EdidType::F, 0, 256);
    ASSERT_TRUE(ib2->waitForCommand(data, kWaitMs));
    ASSERT_TRUE(ib2->waitForCommand("CALL /EDID/E/E2:setDisplayId()", kWaitMs));
    const std::vector<std::string> commands = ib2->getReceivedCommands();
    const auto set = std::find(commands.begin(), commands.end(), data);
    ASSERT_NE(set, commands.end());
    // The call must come directly after the data, with no other command between them. Waiting for
    // both commands beforehand ensures that they are in the list.
    EXPECT_EQ(*(set + 1), "CALL /EDID/E/E2:setDisplayId()");
    EXPECT_EQ(ib2->getValue("/EDID/E/E2", "Data"), imageText(EdidType::F, 0, 256));
    EXPECT_EQ(emulated(5), imageText(EdidType::F, 0, Edid::kSize));
}

TEST_F(EdidHandlerTest, TheDisplayIdSectionFollowsAsTheCallArgument)
{
    ASSERT_NO_FATAL_FAILURE(startWith("IB1", "IB"));
    std::array<unsigned char, Edid::kSize> image{};
    // Two factory blocks are followed by a fresh DisplayID block at offset 256, so this image has
    // a third block to send.
    std::memcpy(image.data(), management_->getStoredEdid(EdidType::F, 47)->getData(), 256);
    DisplayIdStructure(image.data() + 256).initialize();
    Edid edid(image.data());
    ASSERT_FALSE(handler_.store(2, &edid).hasError());
    // The argument holds bytes 257 to 382 as 252 hex digits. The block's first byte, its tag, and
    // its last byte, its checksum, are left out. Index 2 is E3 on the first board.
    EXPECT_TRUE(frame_.emulator("IB1")->waitForCommand(
        "CALL /EDID/E/E3:setDisplayId(" + hex(image.data() + 257, 126) + ")", kWaitMs));
}

TEST_F(EdidHandlerTest, PortsWithoutABoardKeepTheImageForIt)
{
    // Boards that are not there (Not present) receive nothing and fail no switch.
    frame_.start();
    EXPECT_EQ(emulated(0), imageText(EdidType::F, 47, Edid::kSize));
    EXPECT_EQ(call("switch", "F1:E1"), BX3_OK);
    EXPECT_EQ(emulated(0), imageText(EdidType::F, 0, Edid::kSize));
    Edid edid(management_->getStoredEdid(EdidType::F, 0)->getData());
    // The chassis has 24 inputs, so 23 is the highest index and 24 the first one refused. The read
    // below must leave the caller's buffer as it was.
    EXPECT_EQ(handler_.store(24, &edid).getLastError(), 1u);
    char untouched[EdidHandlerInterface::kImageTextSize] = "x";
    handler_.getEmulatedEdid(24, untouched);
    EXPECT_STREQ(untouched, "x");
}

TEST(EdidHandlerAloneTest, KeptImagesStartAsZeros)
{
    EdidHandler handler(nullptr);
    char text[EdidHandlerInterface::kImageTextSize] = {};
    handler.getEmulatedEdid(0, text);
    // 384 bytes give 768 hex digits.
    EXPECT_EQ(std::string(text), std::string(768, '0'));
    std::array<unsigned char, Edid::kSize> image{};
    image[0] = 0xAB;
    Edid edid(image.data());
    // No board manager: no board carries the port, yet the image is kept.
    EXPECT_EQ(handler.store(3, &edid).getLastError(), 2u);
    handler.getEmulatedEdid(3, text);
    EXPECT_EQ(std::string(text, 2), "AB");
}

BoardFrame::Options fourSlots()
{
    BoardFrame::Options options;
    options.rows = sableFinBoards;
    options.count = kSableFinBoardCount;
    options.emulation = false;
    return options;
}

class FourSlotEdidHandlerTest : public EdidHandlerTest
{
protected:
    FourSlotEdidHandlerTest() : EdidHandlerTest(fourSlots()) {}
};

// E4 is the last port of IB1, while E5 would be the first of a second input board. That switch is
// denied, unlike one to an input board that is merely not present.
TEST_F(FourSlotEdidHandlerTest, OnlyTheInputBoardGetsEmulatedEdids)
{
    ASSERT_EQ(frame_.seat("OB1", "OB"), "");
    ASSERT_NO_FATAL_FAILURE(startWith("IB1", "IB"));
    ASSERT_TRUE(frame_.waitForStatus("OB1", "Operational"));
    EXPECT_EQ(call("switch", "F1:E4"), BX3_OK);
    // Waiting for this call first shows that a push has really gone out before the output board's
    // commands are searched.
    EXPECT_TRUE(frame_.emulator("IB1")->waitForCommand("CALL /EDID/E/E4:setDisplayId()", kWaitMs));
    // Port 5 would be the second board's: the output board is none of it.
    EXPECT_EQ(call("switch", "F1:E5"), BX3_ACCESS_DENIED);
    EXPECT_EQ(frame_.emulator("OB1")->countReceived("CALL /EDID/E/E1:setDisplayId()"), 0u);
    for (const std::string& line : frame_.emulator("OB1")->getReceivedCommands()) {
        EXPECT_EQ(line.find("/EDID/E"), std::string::npos) << line;
    }
}

// Learned EDIDs are stored only when they are images.
struct LearnedText
{
    const char* name;
    std::string edid;
    std::string displayId;
    bool stored;
};

// Slot D3 starts with a known image, so a refused text shows as unchanged data. The handler has no
// board manager, and the management it stores into is the one set in RoomConfig.
class LearnedEdidTest : public ::testing::TestWithParam<LearnedText>
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(memory_.start().hasError());
        RoomConfig::setEdidManagement(memory_.management.get());
        // A sink was learned before.
        ASSERT_FALSE(memory_.management
                         ->storeDynamicEdid(2, memory_.management->getStoredEdid(EdidType::F, 0))
                         .hasError());
    }
    void TearDown() override { RoomConfig::setEdidManagement(nullptr); }

    EdidTables tables_;
    edid_memory::EdidMemory memory_;
    EdidHandler handler_{nullptr};
};

// Index 2 is slot D3. An accepted text must appear there, compared over as many digits as the slot
// returns; a refused one must leave the earlier image in place.
TEST_P(LearnedEdidTest, IsValidatedBeforeItIsStored)
{
    const std::string before = memory_.get("D/D3", "Data");
    handler_.storeDynamicEdid(2, GetParam().edid.c_str(), GetParam().displayId.c_str());
    const std::string after = memory_.get("D/D3", "Data");
    if (GetParam().stored) {
        EXPECT_EQ(after, GetParam().edid.substr(0, after.size()));
    } else {
        EXPECT_EQ(after, before);
    }
}

std::string factoryText(FactoryEdidDescriptors::FactoryEdid_t entry)
{
    static const unsigned char kManufacturer[] = "BXR";
    std::array<unsigned char, Edid::kSize> image{};
    // Edid works on the caller's bytes, so the generator fills image through it and the array must
    // outlive the view.
    Edid edid(image.data());
    FactoryEdidGenerator(kManufacturer, true).getFactoryEdid(&edid, entry);
    return hex(image.data(), 256);
}

// Gives the 126 bytes between a block's tag and its final checksum, the same range that is sent to
// an input board.
std::string displayIdSection(bool valid)
{
    unsigned char block[128] = {};
    DisplayIdStructure(block).initialize();
    if (!valid) {
        // Byte 126 is the last one of the section. Flipping its lowest bit changes the byte sum by
        // one, so the section's checksum no longer holds.
        block[126] ^= 1;
    }
    return hex(block + 1, 126);
}

std::vector<LearnedText> learnedTexts()
{
    const std::string f48 = factoryText(FactoryEdidDescriptors::univHdmiAll);
    std::string badChecksum = f48;
    // Digit 255 is the low digit of byte 127, the checksum of the base block. The replacement
    // always differs from the old digit, so the sum is certainly wrong.
    badChecksum[255] = badChecksum[255] == '0' ? '1' : '0';
    // A full image is 512 digits and a DisplayID section 252; the short cases lack exactly one
    // byte. All zeros are accepted for both parts although they are no valid EDID, because they
    // stand for a sink that has gone. One bad part refuses the whole pair.
    return {
        {"Image", f48, "", true},
        {"ImageWithDisplayId", f48, displayIdSection(true), true},
        {"ZeroDisplayId", f48, std::string(252, '0'), true},
        {"SinkGone", std::string(512, '0'), "", true},
        {"Empty", "", "", false},
        {"Short", f48.substr(0, 510), "", false},
        {"NoHex", "G" + f48.substr(1), "", false},
        {"BadChecksum", badChecksum, "", false},
        {"BadDisplayId", f48, displayIdSection(false), false},
        {"ShortDisplayId", f48, std::string(250, '0'), false},
    };
}

INSTANTIATE_TEST_SUITE_P(EdidHandler, LearnedEdidTest, ::testing::ValuesIn(learnedTexts()),
                         [](const ::testing::TestParamInfo<LearnedText>& entry) {
                             // The name becomes part of the test name, so it must be unique and
                             // free of spaces and punctuation.
                             return std::string(entry.param.name);
                         });

// The database refuses the row: D keeps the sink's previous image and the
// log says which slot was not stored.
TEST(LearnedEdidStoreTest, ARowTheDatabaseRefusesIsLogged)
{
    // The tables are registered before EdidMemory starts, as in the fixtures above.
    EdidTables tables;
    LogCapture log;
    edid_memory::EdidMemory memory;
    ASSERT_FALSE(memory.start().hasError());
    RoomConfig::setEdidManagement(memory.management.get());
    const std::string before = memory.get("D/D3", "Data");
    SqlProbe probe(memory.database.path());
    // The trigger aborts inserts into displayids, which must fail the store even though the
    // DisplayID text passed below is empty.
    ASSERT_TRUE(
        probe.run("CREATE TRIGGER refuse BEFORE INSERT ON displayids BEGIN "
                  "SELECT RAISE(ABORT, 'refused'); END;"));
    EdidHandler handler(nullptr);
    handler.storeDynamicEdid(2, factoryText(FactoryEdidDescriptors::univHdmiAll).c_str(), "");
    EXPECT_EQ(memory.get("D/D3", "Data"), before);
    EXPECT_EQ(log.count("Dynamic edid for D3 not stored"), 1);
    // The management dies with memory at the end of this test, so the global pointer must go
    // first.
    RoomConfig::setEdidManagement(nullptr);
}

}  // namespace
