#pragma once

#include <memory>

class Board;
class BoardNode;

// Shows each board's update progress under its node.
class FirmwareUpdateViewManagerInterface
{
public:
    virtual ~FirmwareUpdateViewManagerInterface() = default;
    // Once per board, as the board manager creates it.
    virtual void addBoard(Board* board, std::shared_ptr<BoardNode> node) = 0;
};
