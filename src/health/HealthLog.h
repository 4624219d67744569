#pragma once

class Log;

// The log that health transitions, chip warnings and fan-control messages
// go to: the main log (CpuLog), unless a test puts its own in place.
class HealthLog
{
public:
    static Log* get();
    // Null: the main log again.
    static void set(Log* log);
};
