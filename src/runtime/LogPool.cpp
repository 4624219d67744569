/*
 * Hands out named logs from a map, so callers that ask for the same name share one instance. On a
 * miss, getLog lets createLog choose the stdout or the syslog kind by the mode set at that moment.
 * Syslog instances borrow the pool's socket. One recursive mutex guards the map, the mode and the
 * level; it must be recursive because getLog calls findStoredLog while already holding it.
 */
#include "runtime/LogPool.h"

#include "runtime/LockGuard.h"
#include "runtime/StdoutLog.h"
#include "runtime/SyslogSocket.h"
#include "runtime/SystemLog.h"
#include "runtime/SystemRoot.h"

LogPool* LogPool::getInstance()
{
    // Never destroyed: static destructors and threads still running at
    // exit may log after every function-local static is gone.
    static LogPool* pool = new LogPool(bxr::SystemRoot::resolve("/dev/log"));
    return pool;
}

LogPool::LogPool(const std::string& socketPath)
{
    auto socket = std::make_unique<SyslogSocket>();
    // Without a reader the datagrams are lost until one appears.
    (void)socket->connect(socketPath.c_str());
    socket_ = std::move(socket);
}

// The body runs before the members are destroyed, so the socket still exists while the logs that
// point to it are deleted. Instances taken out with removeLog are no longer in the map and are not
// deleted here.
LogPool::~LogPool()
{
    for (auto& entry : logs_) {
        delete entry.second;
    }
}

Log* LogPool::getLog(const char* name, unsigned int facility)
{
    const char* key = name == nullptr ? "" : name;
    // Held over both the lookup and the insertion, so two threads asking for a new name cannot
    // each create an instance.
    LockGuard guard(mutex_);
    Log* log = findStoredLog(key);
    if (log == nullptr) {
        log = createLog(key, facility);
        logs_.emplace(key, log);
    }
    return log;
}

Log* LogPool::createLog(const char* name, unsigned int facility)
{
    if (stdoutMode_) {
        return new StdoutLog(name);
    }
    return new SystemLog(socket_.get(), name, facility);
}

Log* LogPool::findStoredLog(const char* name) const
{
    LockGuard guard(mutex_);
    auto found = logs_.find(name == nullptr ? "" : name);
    return found == logs_.end() ? nullptr : found->second;
}

bool LogPool::removeLog(Log* log)
{
    LockGuard guard(mutex_);
    for (auto it = logs_.begin(); it != logs_.end(); ++it) {
        if (it->second == log) {
            // Erasing invalidates the iterator, so the loop must end here.
            logs_.erase(it);
            return true;
        }
    }
    return false;
}

bool LogPool::getLoggingToStdOut(const char* name, bool* enabled) const
{
    LockGuard guard(mutex_);
    auto found = logs_.find(name == nullptr ? "" : name);
    if (found == logs_.end()) {
        return false;
    }
    if (enabled != nullptr) {
        *enabled = found->second->getEnabldLoggingToStdOut();
    }
    return true;
}

bool LogPool::setLoggingToStdOut(const char* name, bool enabled)
{
    LockGuard guard(mutex_);
    auto found = logs_.find(name == nullptr ? "" : name);
    if (found == logs_.end()) {
        return false;
    }
    found->second->setEnabldLoggingToStdOut(enabled);
    return true;
}

bool LogPool::removeLog(const char* name)
{
    LockGuard guard(mutex_);
    auto found = logs_.find(name == nullptr ? "" : name);
    if (found == logs_.end()) {
        return false;
    }
    logs_.erase(found);
    return true;
}

LogPool::LogMap LogPool::getAllLogs() const
{
    LockGuard guard(mutex_);
    // Copies the map but not the logs: the pointers are shared with the pool, and the snapshot
    // does not keep an instance alive once its remover deletes it.
    return logs_;
}

void LogPool::setStdoutMode(bool enabled)
{
    LockGuard guard(mutex_);
    stdoutMode_ = enabled;
}

bool LogPool::setMinimalLogLevel(Log::Level level)
{
    // Tested before anything changes, so a refused level leaves the old threshold in force.
    if (level > Log::Fatal) {
        return false;
    }
    LockGuard guard(mutex_);
    minimalLevel_ = level;
    // These calls name the two classes and no instance, so the threshold is not confined to this
    // pool.
    StdoutLog::setMinimalLogLevel(level);
    SystemLog::setMinimalLogLevel(level);
    return true;
}

Log::Level LogPool::getMinimalLogLevel() const
{
    LockGuard guard(mutex_);
    return minimalLevel_;
}
