#pragma once

#include "runtime/ErrorCode.h"

// One general-purpose pin.
class Gpio
{
public:
    enum Direction_t { input = 0, output = 1 };
    // Declared for the interface; no pin of this system supports choosing them.
    enum OutputMode_t { pushPull = 0, openDrain = 1 };
    enum PushPullMode_t { noPull = 0, pullUp = 1, pullDown = 2 };

    virtual ~Gpio() = default;

    [[nodiscard]] virtual ErrorCode configureInput() = 0;
    [[nodiscard]] virtual ErrorCode configureOutput(bool level) = 0;
    [[nodiscard]] virtual ErrorCode getDirection(Direction_t* direction) = 0;
    [[nodiscard]] virtual ErrorCode configureOutputMode(OutputMode_t mode);
    [[nodiscard]] virtual ErrorCode configurePushPullMode(PushPullMode_t mode);
    // The level seen on the pin.
    [[nodiscard]] virtual ErrorCode getState(bool* level) = 0;
    // The level the pin is set to drive.
    [[nodiscard]] virtual ErrorCode getOutputState(bool* level) = 0;
    [[nodiscard]] virtual ErrorCode set() = 0;
    [[nodiscard]] virtual ErrorCode clear() = 0;

    [[nodiscard]] ErrorCode setState(bool level);
};
