/*
 * Checks the arithmetic that ties port numbers, slots, board names and product names together,
 * against two slot tables. BoardHelper is called without a frame, yet its answers differ between
 * the tables, so the right frame has to be initialised before the calls: the fixture does it with
 * zarnBoards, the last test with sableFinBoards. No board is seated and no frame started; the
 * expected values follow from the slot order alone, inputs first, then outputs, then LS.
 */
#include "BoardFrame.h"
#include "boards/BoardHelper.h"

#include <gtest/gtest.h>

namespace {

using board_frame::BoardFrame;

// The options hold the pointer, not a copy of the rows, so the table must outlive them.
BoardFrame::Options table(const BoardDescriptor* rows, unsigned int count)
{
    BoardFrame::Options options;
    options.rows = rows;
    options.count = count;
    options.emulation = false;
    options.controlNamespace = false;
    return options;
}

class BoardHelperTest : public ::testing::Test
{
protected:
    // A fatal ASSERT cannot stand in a constructor: a failed init is recorded here, but the test
    // body still runs.
    BoardHelperTest() : frame_(table(zarnBoards, kZarnBoardCount)) { EXPECT_EQ(frame_.init(), 0); }
    BoardFrame frame_;
};

TEST_F(BoardHelperTest, MapsMainPortsToTheBoardsOfTheSixteenSlotFrame)
{
    struct Case
    {
        LayerType_t layer;
        PortType type;
        unsigned short port;
        uint8_t frameBoardIndex;
        uint8_t boardPortIndex;
    };
    // Ports count from 1, boards and their ports from 0. Main slots hold four ports: video input 8
    // gives board (8-1)/4 = 1, port 7%4 = 3. Audio from 25 lies on LS boards of sixteen: 88 gives
    // board 12+63/16 = 15, port 63%16 = 15.
    const Case cases[] = {
        {LAYER_VIDEO, PORT_INPUT, 1, 0, 0},     {LAYER_VIDEO, PORT_INPUT, 8, 1, 3},
        {LAYER_VIDEO, PORT_INPUT, 24, 5, 3},    {LAYER_VIDEO, PORT_OUTPUT, 1, 6, 0},
        {LAYER_VIDEO, PORT_OUTPUT, 24, 11, 3},  {LAYER_AUDIO, PORT_INPUT, 24, 5, 3},
        {LAYER_AUDIO, PORT_INPUT, 25, 12, 0},   {LAYER_AUDIO, PORT_OUTPUT, 25, 12, 0},
        {LAYER_AUDIO, PORT_INPUT, 40, 12, 15},  {LAYER_AUDIO, PORT_INPUT, 41, 13, 0},
        {LAYER_AUDIO, PORT_OUTPUT, 88, 15, 15}, {LAYER_SERIAL, PORT_INPUT, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.layer) + " " + std::to_string(c.type) + " " +
                     std::to_string(c.port));
        EXPECT_EQ(BoardHelper::calculateFrameBoardIndex(c.layer, c.type, c.port),
                  c.frameBoardIndex);
        EXPECT_EQ(BoardHelper::calculateBoardPortIndex(c.layer, c.port), c.boardPortIndex);
    }
    // Port 0 lies below the first port, and 255 is the answer for no index.
    EXPECT_EQ(BoardHelper::calculateBoardPortIndex(LAYER_VIDEO, 0), 255);
}

TEST_F(BoardHelperTest, GivesEachBoardItsFirstPortAndFindsPortsFromBoardPaths)
{
    EXPECT_EQ(BoardHelper::calculateBasePortId(LAYER_VIDEO, 6, BoardType::IB), 21);
    // For video an LS board counts four ports like the others: 4*(2-1)+1 = 5.
    EXPECT_EQ(BoardHelper::calculateBasePortId(LAYER_VIDEO, 2, BoardType::LS), 5);
    EXPECT_EQ(BoardHelper::calculateBasePortId(LAYER_AUDIO, 1, BoardType::LS), 25);
    // 24 ports of the main slots, three LS boards of 16 before this one, then the next: 24+48+1 =
    // 73.
    EXPECT_EQ(BoardHelper::calculateBasePortId(LAYER_AUDIO, 4, BoardType::LS), 73);
    EXPECT_EQ(BoardHelper::calculateBasePortId(LAYER_AUDIO, 3, BoardType::OB), 9);
    EXPECT_EQ(BoardHelper::calculateBasePortId(LAYER_AUDIO, 1, static_cast<BoardType>(7)), 0);
    EXPECT_EQ(BoardHelper::calculateBasePortId(LAYER_IR, 1, BoardType::IB), 0);

    Board* ls2 = frame_.board("LS2");
    Board* ob2 = frame_.board("OB2");
    ASSERT_NE(ls2, nullptr);
    ASSERT_NE(ob2, nullptr);
    // LS2's audio starts at 41, so its twelfth port is 41+12-1 = 52.
    EXPECT_EQ(BoardHelper::calculatePortId("/MEDIA/AUDIO/S12", ls2), 52);
    EXPECT_EQ(BoardHelper::calculatePortId("/MEDIA/VIDEO/O3", ob2), 7);
    // What names no port is no port.
    for (const char* path : {"MEDIA", "/MEDIA/VIDEO/", "/MEDIA/VIDEO/O", "/MEDIA/VIDEO/Ox"}) {
        EXPECT_EQ(BoardHelper::calculatePortId(path, ob2), 0) << path;
    }
    EXPECT_EQ(BoardHelper::calculatePortId("/MEDIA/VIDEO/O3", nullptr), 0);
}

TEST_F(BoardHelperTest, NamesBoardsAndTellsTheirKinds)
{
    EXPECT_EQ(BoardHelper::generateName(BoardType::LS, 2), "LS2");
    EXPECT_EQ(BoardHelper::generateName(BoardType::IB, 1), "IB1");
    EXPECT_EQ(BoardHelper::generateName(BoardType::OB, 6), "OB6");
    EXPECT_EQ(BoardHelper::generateName(static_cast<BoardType>(7), 1), "LS1");

    EXPECT_EQ(BoardHelper::getFrameBoardType(5), BoardType::IB);
    EXPECT_EQ(BoardHelper::getFrameBoardType(6), BoardType::OB);
    EXPECT_EQ(BoardHelper::getFrameBoardType(12), BoardType::LS);
    // An index past the last slot falls to LS instead of failing.
    EXPECT_EQ(BoardHelper::getFrameBoardType(200), BoardType::LS);

    // LS is also the answer for names that fit no pattern; a leading "IB" is not enough.
    const struct
    {
        const char* name;
        BoardType type;
    } products[] = {
        {"ZARN-4K-IB", BoardType::IB},  {"ZARN-4K-IB-E", BoardType::IB},
        {"ZARN-4K-OB", BoardType::OB},  {"ZARN-4K-OB-E", BoardType::OB},
        {"ZARN-AUX-LS", BoardType::LS}, {"IB-X", BoardType::LS},
        {"B", BoardType::LS},           {"", BoardType::LS},
    };
    for (const auto& product : products) {
        EXPECT_EQ(BoardHelper::getBoardTypeByProductName(product.name), product.type)
            << product.name;
    }
}

TEST(BoardHelperFourSlotTest, CountsTheFourSlotFramesKinds)
{
    // Built here and not in the fixture, whose frame has the sixteen-slot table.
    BoardFrame frame(table(sableFinBoards, kSableFinBoardCount));
    ASSERT_EQ(frame.init(), 0);
    EXPECT_EQ(BoardHelper::getFrameBoardType(0), BoardType::IB);
    EXPECT_EQ(BoardHelper::getFrameBoardType(1), BoardType::OB);
    EXPECT_EQ(BoardHelper::getFrameBoardType(2), BoardType::LS);
    // One input and one output slot: audio above 4 lies on the LS boards.
    EXPECT_EQ(BoardHelper::calculateFrameBoardIndex(LAYER_AUDIO, PORT_INPUT, 5), 2);
    // The first LS board takes audio 5 to 20, so 21 opens the second, at index 3.
    EXPECT_EQ(BoardHelper::calculateFrameBoardIndex(LAYER_AUDIO, PORT_OUTPUT, 21), 3);
    EXPECT_EQ(BoardHelper::calculateBasePortId(LAYER_AUDIO, 2, BoardType::LS), 21);
    EXPECT_EQ(frame.manager->getBoard(4), nullptr);
}

}  // namespace
