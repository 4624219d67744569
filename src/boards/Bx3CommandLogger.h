#pragma once

#include "runtime/Bx3ErrorCodes.h"

class BoardCommand;

// Reports a finished board command whose answer, read as its kind's answer,
// is not a success: an error line of the board, or no answer at all. The command line goes into
// the named log (facility LOCAL0) without its line end.
class Bx3CommandLogger
{
public:
    static constexpr unsigned int kFacilityLocal0 = 128;

    virtual ~Bx3CommandLogger() = default;

    static void LogBx3GetExecution(const char* logName, BoardCommand* command, const char* tag);
    static void LogBx3SetExecution(const char* logName, BoardCommand* command, const char* tag);
    static void LogBx3CallExecution(const char* logName, BoardCommand* command, const char* tag);

private:
    static void report(Bx3ErrorCodes_t result, const char* logName, const BoardCommand& command,
                       const char* tag);
};
