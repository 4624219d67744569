#include "runtime/BxrLogger.h"

#include "runtime/LogPool.h"
#include "runtime/SystemLog.h"

#include <csignal>
#include <cstdlib>

namespace bxr {
namespace Log {

Logger::Logger(const char* name)
    : m_name(name == nullptr ? "" : name),
      m_log(LogPool::getInstance()->getLog(m_name.c_str(), SystemLog::kFacilityLocal0))
{}

void Logger::abortProcess()
{
    raise(SIGABRT);
    // A handler that returns must not let terminate() return.
    abort();
}

}  // namespace Log
}  // namespace bxr
