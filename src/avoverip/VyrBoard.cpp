/*
 * Names the wrapper and its logger after the board's id, read at construction.
 */
#include "avoverip/VyrBoard.h"

#include "boards/Board.h"

namespace bxr {

VyrBoard::VyrBoard(Board* board)
    : board_(board), name_(std::string("VyrBoard_") + board->getId()), logger_(name_.c_str())
{}

VyrBoard::~VyrBoard() = default;

}  // namespace bxr
