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
    socket->connect(socketPath.c_str());
    m_socket = std::move(socket);
}

LogPool::~LogPool()
{
    for (auto& entry : m_logs) {
        delete entry.second;
    }
}

Log* LogPool::getLog(const char* name, unsigned int facility)
{
    const char* key = name == nullptr ? "" : name;
    LockGuard guard(m_mutex);
    Log* log = findStoredLog(key);
    if (log == nullptr) {
        log = createLog(key, facility);
        m_logs.emplace(key, log);
    }
    return log;
}

Log* LogPool::createLog(const char* name, unsigned int facility)
{
    if (m_stdoutMode) {
        return new StdoutLog(name);
    }
    return new SystemLog(m_socket.get(), name, facility);
}

Log* LogPool::findStoredLog(const char* name) const
{
    LockGuard guard(m_mutex);
    auto found = m_logs.find(name == nullptr ? "" : name);
    return found == m_logs.end() ? nullptr : found->second;
}

bool LogPool::removeLog(Log* log)
{
    LockGuard guard(m_mutex);
    for (auto it = m_logs.begin(); it != m_logs.end(); ++it) {
        if (it->second == log) {
            m_logs.erase(it);
            return true;
        }
    }
    return false;
}

bool LogPool::getLoggingToStdOut(const char* name, bool* enabled) const
{
    LockGuard guard(m_mutex);
    auto found = m_logs.find(name == nullptr ? "" : name);
    if (found == m_logs.end()) {
        return false;
    }
    if (enabled != nullptr) {
        *enabled = found->second->getEnabldLoggingToStdOut();
    }
    return true;
}

bool LogPool::setLoggingToStdOut(const char* name, bool enabled)
{
    LockGuard guard(m_mutex);
    auto found = m_logs.find(name == nullptr ? "" : name);
    if (found == m_logs.end()) {
        return false;
    }
    found->second->setEnabldLoggingToStdOut(enabled);
    return true;
}

bool LogPool::removeLog(const char* name)
{
    LockGuard guard(m_mutex);
    auto found = m_logs.find(name == nullptr ? "" : name);
    if (found == m_logs.end()) {
        return false;
    }
    m_logs.erase(found);
    return true;
}

LogPool::LogMap LogPool::getAllLogs() const
{
    LockGuard guard(m_mutex);
    return m_logs;
}

void LogPool::setStdoutMode(bool enabled)
{
    LockGuard guard(m_mutex);
    m_stdoutMode = enabled;
}

bool LogPool::setMinimalLogLevel(Log::Level level)
{
    if (level > Log::Fatal) {
        return false;
    }
    LockGuard guard(m_mutex);
    m_minimalLevel = level;
    StdoutLog::setMinimalLogLevel(level);
    SystemLog::setMinimalLogLevel(level);
    return true;
}

Log::Level LogPool::getMinimalLogLevel() const
{
    LockGuard guard(m_mutex);
    return m_minimalLevel;
}
