/*
 * Holds the constant slot tables of the two frames, one row per slot in the field order of
 * BoardDescriptor.
 */
#include "boards/BoardDescriptor.h"

// The pins do not follow the row order: the third row is IB slot 3, on pin 3, at table position 2.
// BoardHelper's index arithmetic relies on the IB, OB, LS order.
const BoardDescriptor zarnBoards[kZarnBoardCount] = {
    {"172.16.16.0", BoardType::IB, 5, 1, 0},   {"172.16.16.1", BoardType::IB, 10, 2, 1},
    {"172.16.16.2", BoardType::IB, 3, 3, 2},   {"172.16.16.3", BoardType::IB, 12, 4, 3},
    {"172.16.16.4", BoardType::IB, 1, 5, 4},   {"172.16.16.5", BoardType::IB, 14, 6, 5},
    {"172.16.8.0", BoardType::OB, 9, 1, 6},    {"172.16.8.1", BoardType::OB, 6, 2, 7},
    {"172.16.8.2", BoardType::OB, 11, 3, 8},   {"172.16.8.3", BoardType::OB, 4, 4, 9},
    {"172.16.8.4", BoardType::OB, 13, 5, 10},  {"172.16.8.5", BoardType::OB, 2, 6, 11},
    {"172.16.24.0", BoardType::LS, 15, 1, 12}, {"172.16.24.1", BoardType::LS, 0, 2, 13},
    {"172.16.24.2", BoardType::LS, 7, 3, 14},  {"172.16.24.3", BoardType::LS, 8, 4, 15},
};

// Slot numbers restart with each kind, so the last row is LS slot 2 at position 3.
const BoardDescriptor sableFinBoards[kSableFinBoardCount] = {
    {"172.16.16.0", BoardType::IB, 0, 1, 0},
    {"172.16.8.0", BoardType::OB, 1, 1, 1},
    {"172.16.24.1", BoardType::LS, 2, 1, 2},
    {"172.16.24.6", BoardType::LS, 3, 2, 3},
};
