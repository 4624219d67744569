#pragma once

#include <cstdint>

// What the health and fan code asks of the slots' boards: whether the board
// link runs, each frame index's board state, and whether a seated board
// sits in a slot of another kind. The board manager's answers unless a test
// installs its own.
class HealthBoardSource
{
public:
    // Frame indexes 0-5 input, 6-11 output, 12-15 low-speed slots.
    static constexpr unsigned int kBoardCount = 16;
    static constexpr int kNoBoard = -1;
    static constexpr int kInitializing = 5;
    static constexpr int kOperational = 6;
    static constexpr int kError = 12;

    // "IB1" ... "IB6", "OB1" ... "OB6", "LS1" ... "LS4" by frame index.
    static const char* const kBoardNames[kBoardCount];

    virtual ~HealthBoardSource() = default;
    virtual bool isBoardCommunicationGood() = 0;
    // The state number of the board with that frame index, kNoBoard when the
    // frame has none.
    virtual int getBoardState(unsigned int frameIndex) = 0;
    // Walks the boards from index 0 until the frame has none; true at the
    // first one that is present but in a slot of another kind (which logs
    // its own message).
    virtual bool findMisplacedBoard() = 0;

    static HealthBoardSource& get();
    // Null: the board manager again. The source outlives its installation.
    static void install(HealthBoardSource* source);

    static bool isInitializingOrOperational(int state)
    {
        return state == kInitializing || state == kOperational;
    }
};
