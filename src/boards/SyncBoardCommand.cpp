/*
 * Turns an asynchronous answer into a blocking wait: the sender sleeps on an event that the
 * response handler sets, with the time-out given to the event in milliseconds.
 */
#include "boards/SyncBoardCommand.h"

namespace {
constexpr unsigned int kAnswered = 1;
constexpr unsigned int kMsPerSec = 1000;
}  // namespace

SyncBoardCommand::SyncBoardCommand(Bx3ResponseParser* parser, Bx3CommandGenerator* generator,
                                   unsigned short signature, BX3OperationType operation,
                                   const NodePath* path, const String& name, const String& value)
    : BoardCommand(parser, generator, signature, operation, path, name, value),
      answered_(kTimeoutSec * kMsPerSec)
{}

SyncBoardCommand::~SyncBoardCommand() = default;

void SyncBoardCommand::processCommandResponse()
{
    // Must precede the event, so that the woken sender finds the command already finished.
    setCommandFinished();
    answered_.set(kAnswered);
}

bool SyncBoardCommand::waitForCommandExecution()
{
    return answered_.waitAnd(kAnswered) != 0;
}
