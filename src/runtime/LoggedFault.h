#pragma once

#include <string>

class Log;

// A fault of one source that a poll may find again and again (a sensor file
// holding garbage, a record that does not read): logged once when it
// starts, once when it turns into another kind of fault and once when it
// ends, never once a poll. Used by the one thread that polls the source.
class LoggedFault
{
public:
    // The lines begin with the source's name ("SoC temperature <path>").
    LoggedFault(const char* tag, std::string source);

    // This poll's fault: its kind (not 0) tells faults apart, the text says
    // it. A kind other than the last logs a Warning "<source>: <text>"; the
    // same kind again logs nothing, whatever its text.
    void raise(Log* log, unsigned int kind, const std::string& text);
    // This poll found no fault: after a logged one, a Notice
    // "<source>: <text>" says how it ended; else nothing.
    void clear(Log* log, const std::string& text);

    // 0 while there is no fault.
    unsigned int kind() const { return kind_; }

private:
    const char* tag_;
    std::string source_;
    unsigned int kind_ = 0;
};
