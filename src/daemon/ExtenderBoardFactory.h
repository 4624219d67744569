#pragma once

#include "boards/ExtenderBoardFactoryInterface.h"

// The matrix daemon's extender objects: a VyrOutputBoard per Operational
// extender output board.
class ExtenderBoardFactory : public bxr::ExtenderBoardFactoryInterface
{
public:
    std::unique_ptr<ExtenderBoard> createExtenderBoard(
        Board* board, bxr::blueriver::AvxPortManager* portManager) override;
};
