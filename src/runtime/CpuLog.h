#pragma once

class Log;

// The process's main log instance, "ZARN-Controller" (facility LOCAL0).
class CpuLog
{
public:
    static Log* getLog();
};
