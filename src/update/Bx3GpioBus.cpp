/*
 * Maps reset-pin numbers to remote property paths and drives them one line at a time.
 * configureOutputPin() and setStatePin() share one path: look the pin up, then let
 * Bx3Gpio::sendLine() open a connection for that one change. The table is filled in the
 * constructor and const afterwards, and no pin level is stored.
 */
#include "update/Bx3GpioBus.h"

#include "update/Bx3Gpio.h"

Bx3GpioBus::Bx3GpioBus(const IpV4Address& server, const char* netnsPath)
    : server_(server),
      netnsPath_(netnsPath),
      pinPaths_{
          {5, "/SYS/IB1/DEBUG.setReset"},  {10, "/SYS/IB2/DEBUG.setReset"},
          {3, "/SYS/IB3/DEBUG.setReset"},  {12, "/SYS/IB4/DEBUG.setReset"},
          {1, "/SYS/IB5/DEBUG.setReset"},  {14, "/SYS/IB6/DEBUG.setReset"},
          {9, "/SYS/OB1/DEBUG.setReset"},  {6, "/SYS/OB2/DEBUG.setReset"},
          {11, "/SYS/OB3/DEBUG.setReset"}, {4, "/SYS/OB4/DEBUG.setReset"},
          {13, "/SYS/OB5/DEBUG.setReset"}, {2, "/SYS/OB6/DEBUG.setReset"},
          {15, "/SYS/LS1/DEBUG.setReset"}, {0, "/SYS/LS2/DEBUG.setReset"},
          {7, "/SYS/LS3/DEBUG.setReset"},  {8, "/SYS/LS4/DEBUG.setReset"},
      }
{}

ErrorCode Bx3GpioBus::configureInputPin(uint8_t)
{
    return ErrorCode(1);
}

ErrorCode Bx3GpioBus::configureInputMask(uint32_t)
{
    return ErrorCode(1);
}

ErrorCode Bx3GpioBus::configureOutputPin(uint8_t pin, bool level)
{
    return setStatePin(pin, level);
}

ErrorCode Bx3GpioBus::configureOutputMask(uint32_t, uint32_t)
{
    return ErrorCode::ok;
}

ErrorCode Bx3GpioBus::getDirectionPin(uint8_t, Gpio::Direction_t*)
{
    return ErrorCode(1);
}

// The level of a remote property is not known here; the caller's flag
// keeps what it held.
ErrorCode Bx3GpioBus::getStatePin(uint8_t, bool*)
{
    return ErrorCode::ok;
}

ErrorCode Bx3GpioBus::getStateBus(uint32_t*)
{
    return ErrorCode(1);
}

ErrorCode Bx3GpioBus::getOutputStatePin(uint8_t, bool*)
{
    return ErrorCode::ok;
}

ErrorCode Bx3GpioBus::getOutputStateBus(uint32_t*)
{
    return ErrorCode(1);
}

ErrorCode Bx3GpioBus::setStatePin(uint8_t pin, bool level)
{
    const auto path = pinPaths_.find(pin);
    // The table holds pins 0 to 15, so pin 16 ends here with error 3 before a connection is made.
    if (path == pinPaths_.end()) {
        return ErrorCode(kUnknownPin);
    }
    // The answer is not read, so ok means the line was written, not that the server accepted it.
    // Pin 5 with level true sends "SET /SYS/IB1/DEBUG.setReset=true".
    return Bx3Gpio::sendLine(server_, netnsPath_, path->second, level, false);
}

ErrorCode Bx3GpioBus::setStateBus(uint32_t)
{
    return ErrorCode(1);
}

ErrorCode Bx3GpioBus::setStateMask(uint32_t, uint32_t)
{
    return ErrorCode(1);
}
