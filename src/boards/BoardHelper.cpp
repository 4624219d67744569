/*
 * Converts between main port numbers, which run through the whole frame, and a board's table
 * position, its local port and its name. The slot counts are read from the board manager on each
 * use, and onLowSpeedBoard decides which of the two port ranges applies. The results fit the
 * descriptor tables only while those list the IB rows first, then OB, then LS. The worked numbers
 * below assume 6 IB, 6 OB and 4 LS slots.
 */
#include "boards/BoardHelper.h"

#include "boards/BoardManager.h"
#include "boards/MountedDevice.h"
#include "objecttree/NodePath.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr int kPortsPerBoard = 4;
constexpr int kPortsPerLowSpeedBoard = 16;
// /SYS/<board>/MNT: the root's element, "SYS", then the board's name.
constexpr unsigned int kBoardNameElement = 2;

struct SlotCounts
{
    int inputs;
    int outputs;
    // Audio ports 1 .. 4 * larger lie on the IB and OB boards.
    int larger;
};

SlotCounts slotCounts()
{
    BoardManager* manager = BoardManager::getInstance();
    const int inputs = manager->getInputSlotsCount();
    const int outputs = manager->getOutputSlotsCount();
    return {inputs, outputs, std::max(inputs, outputs)};
}

bool isMediaLayer(LayerType_t layer)
{
    return layer == LAYER_VIDEO || layer == LAYER_AUDIO;
}

// With 6 input and 6 output slots the limit is 4 * 6 = 24: audio port 24 is still on an IB or OB
// board, port 25 is the first on an LS board. Video ports never qualify.
bool onLowSpeedBoard(LayerType_t layer, int port, const SlotCounts& counts)
{
    return layer == LAYER_AUDIO && port > kPortsPerBoard * counts.larger;
}

bool endsWith(const std::string& text, const char* ending)
{
    const std::string tail(ending);
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

uint8_t BoardHelper::calculateFrameBoardIndex(LayerType_t layer, PortType type, unsigned short port)
{
    if (!isMediaLayer(layer)) {
        return 0;
    }
    const SlotCounts counts = slotCounts();
    if (onLowSpeedBoard(layer, port, counts)) {
        // LS boards follow all IB and OB boards: port 25 gives 12 + 0 / 16 = 12, and port 41 gives
        // 12 + 16 / 16 = 13.
        return static_cast<uint8_t>(counts.inputs + counts.outputs +
                                    (port - kPortsPerBoard * counts.larger - 1) /
                                        kPortsPerLowSpeedBoard);
    }
    // Port 5 gives board 1, which is table position 1 as an input and 6 + 1 = 7 as an output. Port
    // 0 gives -1 / 4, which truncates to 0, the first board.
    const int board = (port - 1) / kPortsPerBoard;
    return static_cast<uint8_t>(type == PORT_INPUT ? board : counts.inputs + board);
}

uint8_t BoardHelper::calculateBoardPortIndex(LayerType_t layer, unsigned short port)
{
    if (!isMediaLayer(layer)) {
        return 0;
    }
    const SlotCounts counts = slotCounts();
    if (onLowSpeedBoard(layer, port, counts)) {
        // Port 40 gives 15, the last port of the first LS board; port 41 starts again at 0.
        return static_cast<uint8_t>((port - kPortsPerBoard * counts.larger - 1) %
                                    kPortsPerLowSpeedBoard);
    }
    // Port 0 gives -1, which the 8-bit result shows as 255.
    return static_cast<uint8_t>((port - 1) % kPortsPerBoard);
}

int BoardHelper::calculatePortId(const std::string& path, MountedDevice* device)
{
    const std::string::size_type slash = path.rfind('/');
    // The slash, the port letter, then the number.
    if (slash == std::string::npos || device == nullptr || path.size() < slash + 3 ||
        !std::isdigit(static_cast<unsigned char>(path[slash + 2]))) {
        return 0;
    }
    // The digit test above keeps std::stoi from throwing for want of a number, and the limit of
    // five characters keeps the value within an int. Characters after the digits are ignored.
    const int number = std::stoi(path.substr(slash + 2, 5));
    const NodePath devicePath = device->getPath();
    if (devicePath.getElementCount() <= kBoardNameElement) {
        return 0;
    }
    const std::string board = devicePath.getElement(kBoardNameElement);
    if (board.size() < 3 || !std::isdigit(static_cast<unsigned char>(board[2]))) {
        return 0;
    }
    // The name has the form generateName builds, such as "LS2": two letters, then the slot digit.
    const int slot = board[2] - '0';
    if (board.compare(0, 2, "LS") == 0) {
        // Port 12 of "LS2" becomes 4 * 6 + 16 * 1 + 12 = 52.
        return kPortsPerBoard * slotCounts().larger + kPortsPerLowSpeedBoard * (slot - 1) + number;
    }
    // Port 3 of "IB2" becomes 4 * 1 + 3 = 7; "OB2" gives the same number, as inputs and outputs
    // are counted separately.
    return kPortsPerBoard * (slot - 1) + number;
}

uint16_t BoardHelper::calculateBasePortId(LayerType_t layer, unsigned char slot, BoardType type)
{
    if (layer == LAYER_VIDEO) {
        // The first port of a slot counted from 1: slot 1 gives 1, slot 2 gives 5. The board type
        // plays no part for video.
        return static_cast<uint16_t>(kPortsPerBoard * slot - 3);
    }
    if (layer != LAYER_AUDIO) {
        return 0;
    }
    switch (type) {
        case BoardType::IB:
        case BoardType::OB:
            return static_cast<uint16_t>(kPortsPerBoard * slot - 3);
        case BoardType::LS:
            // The first LS port lies just above the IB and OB range: slot 1 gives 16 + 24 - 15 =
            // 25, slot 2 gives 41.
            return static_cast<uint16_t>(kPortsPerLowSpeedBoard * slot +
                                         kPortsPerBoard * slotCounts().larger - 15);
    }
    return 0;
}

BoardType BoardHelper::getFrameBoardType(unsigned char frameBoardIndex)
{
    const SlotCounts counts = slotCounts();
    // Positions 0 to 5 are IB, 6 to 11 OB, and from 12 on LS.
    if (frameBoardIndex < counts.inputs) {
        return BoardType::IB;
    }
    return frameBoardIndex < counts.inputs + counts.outputs ? BoardType::OB : BoardType::LS;
}

BoardType BoardHelper::getBoardTypeByProductName(const std::string& productName)
{
    // The comparison is case-sensitive and looks at the end of the name only, so the "-E" variants
    // need a test of their own.
    if (endsWith(productName, "IB") || endsWith(productName, "IB-E")) {
        return BoardType::IB;
    }
    if (endsWith(productName, "OB") || endsWith(productName, "OB-E")) {
        return BoardType::OB;
    }
    return BoardType::LS;
}

std::string BoardHelper::generateName(BoardType type, unsigned char slot)
{
    const char* kind = type == BoardType::IB ? "IB" : type == BoardType::OB ? "OB" : "LS";
    return kind + std::to_string(slot);
}
