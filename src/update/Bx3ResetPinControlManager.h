#pragma once

#include "update/ResetPinControlManagerBase.h"

// Reset pins that are the "reset" properties of the boards' own text
// protocol: a board's pin is a Bx3Gpio that talks to the board's address.
// Boards outside the sixteen slots of the table have no pin.
class Bx3ResetPinControlManager : public ResetPinControlManagerBase
{
public:
    Bx3ResetPinControlManager() = default;

    PinSemaphorePair getResetPinSemaphorePair(const IpV4Address& address) override;
};
