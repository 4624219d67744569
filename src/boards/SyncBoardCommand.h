#pragma once

#include "boards/BoardCommand.h"
#include "runtime/Event.h"

// A command whose sender blocks until its answer, at most the command's
// time-out on the monotonic clock. The answer is stored on the link
// reader's thread; the event orders it before the sender reads it.
class SyncBoardCommand : public BoardCommand
{
public:
    SyncBoardCommand(Bx3ResponseParser* parser, Bx3CommandGenerator* generator,
                     unsigned short signature, BX3OperationType operation, const NodePath* path,
                     const String& name, const String& value);
    ~SyncBoardCommand() override;

    // Marks the command finished and wakes the sender.
    void processCommandResponse() override;
    // True when the answer came within the time-out.
    [[nodiscard]] bool waitForCommandExecution();

private:
    Event answered_;
};
