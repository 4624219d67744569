#pragma once

#include "boards/Bx3ClientCommand.h"
#include "boards/Bx3ResponseParser.h"
#include "runtime/Bx3ErrorCodes.h"
#include "runtime/String.h"

#include <atomic>
#include <cstdint>

class Bx3CommandGenerator;

// One command sent to a board: its signed command line, built once, and
// what came back. The error code is the link's verdict only (no stream, no
// answer in time, write failed); an error the board reports stays in the
// answer lines, for the parser.
class BoardCommand : public Bx3ClientCommand
{
public:
    // Seconds a sender waits for the answer.
    static constexpr unsigned char kTimeoutSec = 5;

    BoardCommand(Bx3ResponseParser* parser, Bx3CommandGenerator* generator,
                 unsigned short signature, BX3OperationType operation, const NodePath* path,
                 const String& name, const String& value);
    ~BoardCommand() override;

    // The answer block as it came (escaped), cut into lines at LF; a line
    // loses its CR. Replaces what an earlier call stored.
    virtual void saveRawResponse(const String& raw);
    // The answer has been stored (or the command ended without one).
    virtual void processCommandResponse() = 0;

    // "%04X#", the payload and CR LF.
    const String& getCommandString() const { return commandString_; }
    const Bx3ResponseLines& getResponse() const { return response_; }
    Bx3ErrorCodes_t getErrorCode() const { return errorCode_; }
    void setErrorCode(Bx3ErrorCodes_t code) { errorCode_ = code; }
    Bx3ResponseParser* getParser() const { return parser_; }

    // Monotonic milliseconds of the last write; 0 before.
    void setSendTime();
    uint32_t getSendTime() const { return sendTimeMs_; }
    void setCommandFinished() { finished_ = true; }
    bool isFinished() const { return finished_.load(); }
    unsigned char getTimeoutSec() const { return timeoutSec_; }

private:
    Bx3ResponseParser* parser_;       // shared, not owned
    Bx3CommandGenerator* generator_;  // shared, not owned
    uint32_t sendTimeMs_ = 0;
    unsigned char timeoutSec_ = kTimeoutSec;
    std::atomic<bool> finished_{false};
    String commandString_;
    Bx3ResponseLines response_;
    Bx3ErrorCodes_t errorCode_ = BX3_OK;
};
