#pragma once

class AsyncBoardCommand;

// Told when an asynchronous board command finished; runs on the thread that
// handed the command its answer (the link reader).
class AsyncCommandHandlerInterface
{
public:
    virtual ~AsyncCommandHandlerInterface() = default;
    // Every finished command, answered or not.
    virtual void asyncCommandFinished(AsyncBoardCommand* command) = 0;
    // After asyncCommandFinished, for a command with a callback type.
    virtual void asyncCommandCallback(AsyncBoardCommand* command) = 0;
};
