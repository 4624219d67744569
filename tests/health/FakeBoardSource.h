#pragma once

#include "health/HealthBoardSource.h"

// Boards by frame index as a test sets them, installed for the test's life.
class FakeBoardSource : public HealthBoardSource
{
public:
    FakeBoardSource()
    {
        for (int& state : states) {
            state = kNoBoard;
        }
        install(this);
    }
    ~FakeBoardSource() override { install(nullptr); }

    bool isBoardCommunicationGood() override { return communicationGood; }
    int getBoardState(unsigned int frameIndex) override
    {
        return frameIndex < kBoardCount ? states[frameIndex] : kNoBoard;
    }
    bool findMisplacedBoard() override { return misplaced; }

    bool communicationGood = true;
    bool misplaced = false;
    int states[kBoardCount];
};
