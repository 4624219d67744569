/*
 * Turns a board's answer lines into a descriptor and reports the end of the command to a handler.
 * processCommandResponse is the entry: it reads the answer unless the command timed out, tells the
 * handler, sets the finished flag, and last makes the optional callback. The parser call is picked
 * by the kind of command, and an error code set by the link overrides what the parser found. The
 * descriptor is filled before the handler is told, so the handler finds it complete.
 */
#include "boards/AsyncBoardCommand.h"

#include "boards/AsyncCommandHandlerInterface.h"

AsyncBoardCommand::AsyncBoardCommand(AsyncCommandHandlerInterface* handler,
                                     Bx3ResponseParser* parser, Bx3CommandGenerator* generator,
                                     const String& pathPrefix, unsigned short signature,
                                     BX3OperationType operation, const NodePath* path,
                                     const String& name, const String& value)
    : BoardCommand(parser, generator, signature, operation, path, name, value),
      handler_(handler),
      localPath_(pathPrefix)
{
    localPath_.append(getNodeName().data());
}

AsyncBoardCommand::~AsyncBoardCommand() = default;

void AsyncBoardCommand::processCommandResponse()
{
    // A command that timed out has no answer to read.
    if (getErrorCode() == BX3_TIMEOUT) {
        // Only the result code changes here; operation and node path stay as they were, since
        // parseResponse, which sets them, does not run.
        descriptor_.resultCode = BX3_TIMEOUT;
    } else {
        parseResponse();
    }
    signalFinished();
    if (callbackType_ != ASYNC_CALLBACK_NONE && handler_ != nullptr) {
        handler_->asyncCommandCallback(this);
    }
}

void AsyncBoardCommand::parseResponse()
{
    descriptor_.operation = static_cast<int>(getOperation());
    descriptor_.callbackType = static_cast<int>(callbackType_);
    descriptor_.nodePath = getNodeName();
    // A second reading replaces the first instead of adding to its lists.
    descriptor_.childNodes.clear();
    descriptor_.properties.clear();
    descriptor_.methodNames.clear();
    Bx3ErrorCodes_t code = BX3_OK;
    // A kind that is not read leaves resultCode as it was, BX3_OK in a fresh descriptor, unless
    // the link's code below replaces it.
    if (readAnswer(&code)) {
        descriptor_.resultCode = static_cast<int>(code);
    }
    // Without an answer the lists read empty, which would pass for success.
    if (getErrorCode() != BX3_OK) {
        descriptor_.resultCode = static_cast<int>(getErrorCode());
    }
}

bool AsyncBoardCommand::readAnswer(Bx3ErrorCodes_t* code)
{
    const Bx3ResponseParser* parser = getParser();
    if (parser == nullptr) {
        *code = BX3_INTERNAL_ERROR;
        // True makes parseResponse store the internal error instead of keeping the earlier code.
        return true;
    }
    const Bx3ResponseLines& lines = getResponse();
    AsyncCommandDescriptor& d = descriptor_;
    switch (getOperation()) {
        case GET_CHILD_NODES:
            *code = parser->processGetChildNodesCommand(lines, &d.childNodes);
            return true;
        case GET_PROPERTIES:
        case GET_PROPERTY:
            d.propertyNodePath = getNodeName();
            *code = parser->processGetPropsCommand(lines, &d.properties);
            return true;
        case GET_METHODS:
            *code = parser->processGetMethodsCommand(lines, &d.methodNames);
            return true;
        case GET_ALL:
            *code =
                parser->processGetAllCommand(lines, &d.childNodes, &d.properties, &d.methodNames);
            return true;
        case GET_PROPERTIES_AND_METHODS:
            *code = parser->processGetAllPropertiesAndMethodsCommand(lines, &d.properties,
                                                                     &d.methodNames, false);
            return true;
        case SET_PROPERTY:
            *code = parser->processSetCommand(lines, nullptr, 0);
            return true;
        case CALL_METHOD:
            *code = parser->processCallCommand(lines, d.methodName, d.returnValue);
            return true;
        case MAN_NODE:
        case MAN_PROPERTY:
        case MAN_METHOD: {
            // Only the result is kept.
            String manual;
            *code = parser->processManCommand(lines, manual);
            return true;
        }
        case CPU_OPEN:
            *code = parser->processOpenCommand(lines);
            return true;
        case CPU_CLOSE:
            *code = parser->processCloseCommand(lines);
            return true;
        case GET_VIRTUAL:
        case CLIENT_OPEN:
        case CLIENT_CLOSE:
            break;
    }
    return false;
}

void AsyncBoardCommand::signalFinished()
{
    // The handler runs before the flag is set, so whoever waits for the flag finds the handler's
    // own work done. asyncCommandCallback, by contrast, comes after the flag.
    if (handler_ != nullptr) {
        handler_->asyncCommandFinished(this);
    }
    setCommandFinished();
}
