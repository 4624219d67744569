/*
 * Fetches the main log on the first call and reuses it.
 */
#include "runtime/CpuLog.h"

#include "runtime/LogPool.h"
#include "runtime/SystemLog.h"

Log* CpuLog::getLog()
{
    static Log* const log =
        LogPool::getInstance()->getLog("ZARN-Controller", SystemLog::kFacilityLocal0);
    return log;
}
