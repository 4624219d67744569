#pragma once

#include "boards/BoardType.h"
#include "routing/LayerType.h"
#include "routing/PortType.h"

#include <cstdint>
#include <string>

class MountedDevice;

// The arithmetic between the frame's main port numbers and its boards, and
// the boards' names. The counts of input, output and low-speed slots are the
// board manager's, so every operation that uses them holds only once the
// manager was initialised. Every IB and OB carries 4 ports per layer, every
// LS board 16 audio ports; audio ports above 4 * max(inputs, outputs) lie on
// the LS boards, for both directions.
class BoardHelper
{
public:
    BoardHelper() = delete;

    // 0 for layers other than VIDEO and AUDIO.
    static uint8_t calculateFrameBoardIndex(LayerType_t layer, PortType type, unsigned short port);
    // 0-based; port 0 gives 255.
    static uint8_t calculateBoardPortIndex(LayerType_t layer, unsigned short port);
    // The main port of a board-side port path ("/MEDIA/AUDIO/S12") on the
    // board whose mounted node the device is (/SYS/<board>/MNT); 0 when the
    // path or the device's path does not name one.
    static int calculatePortId(const std::string& path, MountedDevice* device);
    static uint16_t calculateBasePortId(LayerType_t layer, unsigned char slot, BoardType type);
    // LS for every index past the output slots, also past the table.
    static BoardType getFrameBoardType(unsigned char frameBoardIndex);
    // By the ending "IB"/"IB-E" or "OB"/"OB-E"; anything else is LS.
    static BoardType getBoardTypeByProductName(const std::string& productName);
    // "IB1", "OB6", "LS4": the board ids of node names and log lines; any
    // unknown type is named LS.
    static std::string generateName(BoardType type, unsigned char slot);
};
