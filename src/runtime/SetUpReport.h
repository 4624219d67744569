#pragma once

#include "runtime/ErrorCode.h"

#include <string>

class Log;

// The refused steps of one device's start-up sequence, told in one line
// once the sequence is over. The sequence goes on past each refusal, so a
// chip that does not answer leaves the others set up; and a chip that is
// gone is one Error line naming it and its first refused step, not one
// line a step. Used by the one thread that runs the sequence.
class SetUpReport
{
public:
    // The line begins with the device's name ("Switch 0x04").
    SetUpReport(Log* log, const char* tag, std::string device);
    SetUpReport(const SetUpReport&) = delete;
    SetUpReport& operator=(const SetUpReport&) = delete;
    // Tells what was refused, if finish() has not.
    ~SetUpReport();

    // Counts the step; a refused one is kept when it is the first. True
    // when the step was taken.
    bool check(const ErrorCode& result, const char* step);

    // Logs "<device>: <refused> of <steps> set-up steps refused, the first:
    // <step>" (the code is that step's error word) when any was; nothing
    // otherwise, and nothing at a second call. True when every step was
    // taken.
    bool finish();

    unsigned int refused() const { return refused_; }

private:
    Log* log_;
    const char* tag_;
    std::string device_;
    unsigned int steps_ = 0;
    unsigned int refused_ = 0;
    std::string firstStep_;
    unsigned int firstError_ = 0;
    bool told_ = false;
};
