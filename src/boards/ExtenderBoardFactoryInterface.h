#pragma once

#include <memory>

class Board;

namespace bxr {

namespace blueriver {
class AvxPortManager;
}

// Makes the AV-over-IP object of an Operational extender output board. It
// lies above the boards, so the composition root fills this in; without a
// factory no extender object is made.
class ExtenderBoardFactoryInterface
{
public:
    // Deleting it takes the board's extender object down.
    class ExtenderBoard
    {
    public:
        virtual ~ExtenderBoard() = default;
    };

    virtual ~ExtenderBoardFactoryInterface() = default;

    // On the board manager's thread, under the board's machine lock; the
    // board and the manager outlive the object.
    virtual std::unique_ptr<ExtenderBoard> createExtenderBoard(
        Board* board, blueriver::AvxPortManager* portManager) = 0;
};

}  // namespace bxr
