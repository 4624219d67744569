#pragma once

#include "boards/AsyncCommandDescriptor.h"
#include "boards/BoardCommand.h"

class AsyncCommandHandlerInterface;

// A board command that reads its own answer into a descriptor and then
// tells its handler. The board link makes none (its asynchronous send
// answers null); the class is there for a sender that wants the parsed
// answer rather than the lines.
//
// A command that ended without an answer (the link set its error code)
// never reads as a success: its descriptor carries the link's code.
class AsyncBoardCommand : public BoardCommand
{
public:
    // The handler is not owned and may be null (nobody is told). The local
    // path is the prefix followed by the node name.
    AsyncBoardCommand(AsyncCommandHandlerInterface* handler, Bx3ResponseParser* parser,
                      Bx3CommandGenerator* generator, const String& pathPrefix,
                      unsigned short signature, BX3OperationType operation, const NodePath* path,
                      const String& name, const String& value);
    ~AsyncBoardCommand() override;

    // Reads the answer unless the command timed out, then signalFinished,
    // then the handler's callback when the callback type is not 0.
    void processCommandResponse() override;
    // Fills the descriptor from the answer lines by the command's kind.
    void parseResponse();
    // The handler's completion, then the finished flag.
    void signalFinished();
    bool hasCommandFinished() const { return isFinished(); }

    void setCallbackType(AsyncBoardCommand_CallbackType type) { callbackType_ = type; }
    AsyncBoardCommand_CallbackType getCallbackType() const { return callbackType_; }
    const String& getLocalPath() const { return localPath_; }
    const AsyncCommandDescriptor& getResponseCommandDescriptor() const { return descriptor_; }

private:
    // The result code of the kind's reading; false for a kind whose answer
    // is not read (the result code then stays).
    bool readAnswer(Bx3ErrorCodes_t* code);

    AsyncCommandHandlerInterface* handler_;
    String localPath_;
    AsyncBoardCommand_CallbackType callbackType_ = ASYNC_CALLBACK_NONE;
    AsyncCommandDescriptor descriptor_;
};
