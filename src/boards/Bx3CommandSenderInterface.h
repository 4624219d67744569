#pragma once

#include "boards/BX3OperationType.h"
#include "runtime/String.h"

class BoardCommand;
class NodePath;

// The board link as the mounted tree and the virtual-node handling see it.
class Bx3CommandSenderInterface
{
public:
    virtual ~Bx3CommandSenderInterface() = default;

    // Sends one command and blocks until its answer or its time-out. The
    // caller owns and deletes the finished command; never null.
    virtual BoardCommand* sendCommandSync(BX3OperationType operation, NodePath* path, String name,
                                          String value) = 0;
    // A command that parses its own answer; null where there is none.
    virtual BoardCommand* sendCommandAsync(BX3OperationType operation, NodePath* path, String name,
                                           String value,
                                           AsyncBoardCommand_CallbackType callbackType) = 0;
};
