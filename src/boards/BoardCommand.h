#pragma once

#include "boards/Bx3ClientCommand.h"
#include "boards/Bx3ResponseParser.h"
#include "runtime/Bx3ErrorCodes.h"
#include "runtime/String.h"

#include <atomic>
#include <cstdint>

class Bx3CommandGenerator;
class Timer;

// One command sent to a board: its signed command line, built once, and
// what came back. The error code is the link's verdict only (no stream, no
// answer in time, write failed); an error the board reports stays in the
// answer lines, for the parser.
//
// Its creation and send times are read on the monotonic clock, so that
// setting the date neither ages a command nor keeps it young; the age and
// time-out tests are there for a sweep of pending commands, which the board
// link does not run.
class BoardCommand : public Bx3ClientCommand
{
public:
    // Seconds a sender waits for the answer.
    static constexpr unsigned char kTimeoutSec = 5;
    // Seconds after its creation a command counts as too old.
    static constexpr unsigned int kMaxAgeSec = 10;

    // The clock of the commands made from now on (not owned); null, as at
    // the start, is the monotonic clock. For tests.
    static void setClock(Timer* clock);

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
    // The lines of an answer that came to another command of the same text.
    void setResponse(const Bx3ResponseLines& lines) { response_ = lines; }
    Bx3ErrorCodes_t getErrorCode() const { return errorCode_; }
    void setErrorCode(Bx3ErrorCodes_t code) { errorCode_ = code; }
    Bx3ResponseParser* getParser() const { return parser_; }

    // Milliseconds of the command's clock at creation, and at the last
    // write (0 before); they wrap: compare them by difference.
    uint32_t getCreationTime() const { return creationTimeMs_; }
    void setSendTime();
    uint32_t getSendTime() const { return sendTimeMs_; }
    void setCommandFinished() { finished_ = true; }
    bool isFinished() const { return finished_.load(); }
    unsigned char getTimeoutSec() const { return timeoutSec_; }
    // The time-out of hasTimeoutOccured; a synchronous sender's wait was
    // fixed when its command was made.
    void setTimeoutSec(unsigned char seconds) { timeoutSec_ = seconds; }

    // More than the time-out seconds since the send; a command never sent
    // has waited since forever.
    bool hasTimeoutOccured() const;
    // More than kMaxAgeSec seconds since the creation.
    bool isTooOld() const;
    void setRemovable(bool removable) { removable_ = removable; }
    bool isRemovable() const { return removable_.load(); }

private:
    // Milliseconds since the time, on the command's clock.
    uint32_t elapsedSince(uint32_t timeMs) const;

    Bx3ResponseParser* parser_;       // shared, not owned
    Bx3CommandGenerator* generator_;  // shared, not owned
    Timer* clock_;                    // not owned
    uint32_t creationTimeMs_;
    std::atomic<uint32_t> sendTimeMs_{0};
    std::atomic<bool> sent_{false};
    std::atomic<unsigned char> timeoutSec_{kTimeoutSec};
    std::atomic<bool> finished_{false};
    std::atomic<bool> removable_{false};
    String commandString_;
    Bx3ResponseLines response_;
    Bx3ErrorCodes_t errorCode_ = BX3_OK;
};
