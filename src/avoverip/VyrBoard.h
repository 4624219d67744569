#pragma once

#include "runtime/BxrLogger.h"

#include <string>

class Board;

namespace bxr {

// The base of the extender board wrappers: the board and a logger named
// after it ("VyrBoard_OB1").
class VyrBoard
{
public:
    // Not owned; the board outlives the wrapper.
    explicit VyrBoard(Board* board);
    virtual ~VyrBoard();
    VyrBoard(const VyrBoard&) = delete;
    VyrBoard& operator=(const VyrBoard&) = delete;

    Board* getBoard() const { return board_; }
    const std::string& getName() const { return name_; }

protected:
    Board* board_;
    std::string name_;
    Log::Logger logger_;
};

}  // namespace bxr
