#pragma once

#include "boards/BoardType.h"

#include <cstdint>

// One slot of a frame: the fixed address of its board in the control
// network, its kind, the expander pin that reads the board's presence and
// drives its reset, its number within its kind (from 1) and its position in
// the table (from 0). Copied by value into every board.
struct BoardDescriptor
{
    const char* ip;
    BoardType type;
    uint8_t pin;
    uint8_t slot;
    uint8_t frameBoardIndex;
};

// The slots of the 16-slot matrix frame, ordered IB, OB, LS.
constexpr unsigned int kZarnBoardCount = 16;
extern const BoardDescriptor zarnBoards[kZarnBoardCount];

// The 4-slot frame's: its LS addresses are not consecutive, its pins are 0-3.
constexpr unsigned int kSableFinBoardCount = 4;
extern const BoardDescriptor sableFinBoards[kSableFinBoardCount];
