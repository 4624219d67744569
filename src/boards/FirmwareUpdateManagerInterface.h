#pragma once

#include "boards/ZarnVersion.h"

class Board;

// The firmware update engine as the boards see it: at most one task per
// board address. A task's end reaches the board's state machine as
// event_updateDone (success) or event_Error (failure); a cancelled task
// sends nothing.
class FirmwareUpdateManagerInterface
{
public:
    virtual ~FirmwareUpdateManagerInterface() = default;

    // Whether the firmware package can be read for an update of the board;
    // false, with an Error line naming the file and what is wrong with it,
    // when not. Nothing is sent to the board.
    [[nodiscard]] virtual bool isPackageReadableFor(const Board* board) = 0;
    // Each false when the board already has a task; an update also when the
    // package cannot be read for it (isPackageReadableFor).
    [[nodiscard]] virtual bool addBoardToUpdate(Board* board, bool force, bool forceFwu) = 0;
    [[nodiscard]] virtual bool addBoardToReviveFromFwp2(Board* board) = 0;
    [[nodiscard]] virtual bool addBoardToReviveFromDead(Board* board) = 0;
    // False when the board has no task.
    [[nodiscard]] virtual bool removeBoardFromUpdate(Board* board) = 0;
    virtual bool isBoardUnderUpdate(const Board* board) = 0;
    virtual ZarnVersion getSupportedVersion() = 0;
};
