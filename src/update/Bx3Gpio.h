#pragma once

#include "runtime/ErrorCode.h"
#include "runtime/IpV4Address.h"
#include "runtime/hw/Gpio.h"

// A pin that is a boolean property of another device's text protocol:
// driving it sends one "SET <path>=true|false" line to TCP 6107 of that
// device, over a connection of its own that is closed before the call
// returns. It can only be driven, never read.
class Bx3Gpio : public Gpio
{
public:
    static constexpr unsigned short kPort = 6107;
    // What clear() waits for of the answer, and how long at most: a server
    // that keeps the connection open and silent must not hold the caller
    // (and the reset pin it holds) for ever.
    static constexpr unsigned int kAnswerBytes = 10;
    static constexpr int kAnswerTimeoutSeconds = 3;

    // Texts are borrowed; a null namespace path: the caller's network.
    Bx3Gpio(const IpV4Address& server, const char* propertyPath, const char* netnsPath);

    [[nodiscard]] ErrorCode configureInput() override;
    [[nodiscard]] ErrorCode configureOutput(bool level) override;
    [[nodiscard]] ErrorCode getDirection(Direction_t* direction) override;
    [[nodiscard]] ErrorCode getState(bool* level) override;
    [[nodiscard]] ErrorCode getOutputState(bool* level) override;
    [[nodiscard]] ErrorCode set() override;
    [[nodiscard]] ErrorCode clear() override;

    // One connection, one line; readAnswer waits for the first answer bytes
    // before closing. 0, or 2 when the connection or the write failed or the
    // answer read is an error (a line that was not driven is never reported
    // as driven).
    [[nodiscard]] static ErrorCode sendLine(const IpV4Address& server, const char* netnsPath,
                                            const char* propertyPath, bool level, bool readAnswer);

    const char* getPropertyPath() const { return propertyPath_; }

private:
    const char* propertyPath_;
    const IpV4Address server_;
    const char* netnsPath_;
};
