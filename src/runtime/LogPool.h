#pragma once

#include "runtime/Log.h"
#include "runtime/RecursiveMutex.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>

class UnixDomainSocket;

// Owns every log instance of the process, found by name, and the one
// datagram socket that all syslog instances share.
class LogPool
{
public:
    struct StringCompare
    {
        using is_transparent = void;
        bool operator()(const std::string& a, const std::string& b) const
        {
            return less(a.c_str(), b.c_str());
        }
        bool operator()(const std::string& a, const char* b) const { return less(a.c_str(), b); }
        bool operator()(const char* a, const std::string& b) const { return less(a, b.c_str()); }
        static bool less(const char* a, const char* b) { return strcmp(a, b) < 0; }
    };
    // The pool keeps its own copy of each name: callers pass temporaries.
    using LogMap = std::map<std::string, Log*, StringCompare>;

    // The process-wide pool, connected to "/dev/log" under the system root.
    static LogPool* getInstance();

    // A pool of its own, sending to socketPath (tests start clean with one).
    explicit LogPool(const std::string& socketPath);
    virtual ~LogPool();
    LogPool(const LogPool&) = delete;
    LogPool& operator=(const LogPool&) = delete;

    // The instance stored under name, created on first use. A later call
    // with another facility does not change an existing instance.
    Log* getLog(const char* name, unsigned int facility);
    Log* findStoredLog(const char* name) const;

    // Forget an instance without deleting it; the remover deletes it.
    bool removeLog(Log* log);
    bool removeLog(const char* name);

    // The stdout flag of the instance stored under name, read or set under
    // the pool's lock: an instance that its remover takes out and deletes is
    // never touched. False when no instance has that name.
    bool getLoggingToStdOut(const char* name, bool* enabled) const;
    [[nodiscard]] bool setLoggingToStdOut(const char* name, bool enabled);
    // A snapshot taken under the pool's lock, in name order.
    LogMap getAllLogs() const;

    // Instances created afterwards print on standard output only.
    void setStdoutMode(bool enabled);

    // False for a level above Fatal; otherwise sets the threshold of both
    // instance kinds.
    [[nodiscard]] bool setMinimalLogLevel(Log::Level level);
    Log::Level getMinimalLogLevel() const;

private:
    Log* createLog(const char* name, unsigned int facility);

    std::unique_ptr<UnixDomainSocket> socket_;
    LogMap logs_;
    mutable RecursiveMutex mutex_;
    bool stdoutMode_ = false;
    Log::Level minimalLevel_ = Log::Debug;
};
