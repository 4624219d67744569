/*
 * Stands in for GPIO hardware in tests: the overrides all end in note(), which appends one line of
 * text to `calls` and turns `result` into the returned code. No levels are stored, so a level that
 * was set does not influence later reads.
 */
#pragma once

#include "runtime/hw/GpioBus.h"

#include <cstdint>
#include <string>
#include <vector>

// A GpioBus that records each call as "operation pin [level]" ("pin" is 0 for
// the bank-wide forms) and answers `result` to every one. Reads see every pin
// as a high output.
class RecordingGpioBus : public GpioBus
{
public:
    ErrorCode configureInputPin(uint8_t pin) override { return note("configureInputPin", pin); }
    ErrorCode configureInputMask(uint32_t) override { return note("configureInputMask", 0); }
    ErrorCode configureOutputPin(uint8_t pin, bool level) override
    {
        return note("configureOutputPin", pin, level);
    }
    ErrorCode configureOutputMask(uint32_t, uint32_t) override
    {
        // The masks are not kept: the entry reads "configureOutputMask 0" whatever they were.
        return note("configureOutputMask", 0);
    }
    ErrorCode getDirectionPin(uint8_t pin, Gpio::Direction_t* d) override
    {
        *d = Gpio::output;
        return note("getDirectionPin", pin);
    }
    ErrorCode getStatePin(uint8_t pin, bool* level) override
    {
        *level = true;
        return note("getStatePin", pin);
    }
    ErrorCode getStateBus(uint32_t*) override { return note("getStateBus", 0); }
    ErrorCode getOutputStatePin(uint8_t pin, bool* level) override
    {
        *level = true;
        return note("getOutputStatePin", pin);
    }
    ErrorCode getOutputStateBus(uint32_t*) override { return note("getOutputStateBus", 0); }
    ErrorCode setStatePin(uint8_t pin, bool level) override
    {
        return note("setStatePin", pin, level);
    }
    ErrorCode setStateBus(uint32_t) override { return note("setStateBus", 0); }
    ErrorCode setStateMask(uint32_t, uint32_t) override { return note("setStateMask", 0); }

    std::vector<std::string> calls;
    // Read anew at each call, so a test can change it between two calls.
    unsigned result = 0;

private:
    // A level of -1 means the operation has none. setStatePin(5, true) is recorded as "setStatePin
    // 5 1", getStatePin(5) as "getStatePin 5".
    ErrorCode note(const char* name, uint8_t pin, int level = -1)
    {
        std::string call = std::string(name) + " " + std::to_string(pin);
        if (level >= 0) {
            call += " " + std::to_string(level);
        }
        calls.push_back(call);
        return ErrorCode(result);
    }
};
