/*
 * Reads a finished command's answer with the parser method of its kind, just for the result code,
 * and logs the command line when that code is not BX3_OK. The parsed values are thrown away. The
 * command must not be null.
 */
#include "boards/Bx3CommandLogger.h"

#include "boards/BoardCommand.h"
#include "runtime/Log.h"
#include "runtime/LogPool.h"

void Bx3CommandLogger::LogBx3GetExecution(const char* logName, BoardCommand* command,
                                          const char* tag)
{
    // A property the board marks as virtual parses as BX3_NOT_EXISTS, so it is reported as a
    // failure too.
    String value;
    const Bx3ErrorCodes_t parsed =
        command->getParser()->processGetPropertyCommand(command->getResponse(), value, nullptr);
    report(parsed, logName, *command, tag);
}

void Bx3CommandLogger::LogBx3SetExecution(const char* logName, BoardCommand* command,
                                          const char* tag)
{
    const Bx3ErrorCodes_t parsed =
        command->getParser()->processSetCommand(command->getResponse(), nullptr, 0);
    report(parsed, logName, *command, tag);
}

void Bx3CommandLogger::LogBx3CallExecution(const char* logName, BoardCommand* command,
                                           const char* tag)
{
    String method;
    String result;
    const Bx3ErrorCodes_t parsed =
        command->getParser()->processCallCommand(command->getResponse(), method, result);
    report(parsed, logName, *command, tag);
}

void Bx3CommandLogger::report(Bx3ErrorCodes_t result, const char* logName,
                              const BoardCommand& command, const char* tag)
{
    if (result == BX3_OK) {
        return;
    }
    const String& line = command.getCommandString();
    // The signed line without its CR LF.
    const std::size_t length = line.size() >= 2 ? line.size() - 2 : 0;
    // The precision cuts the text at length, since the buffer still holds the CR LF behind it: a
    // 12-character line prints 10 characters, one of fewer than 2 prints none.
    LogPool::getInstance()
        ->getLog(logName, kFacilityLocal0)
        ->log(Log::Error, tag, 0, "Failed to execute Bx3Command %.*s.", static_cast<int>(length),
              line.data());
}
