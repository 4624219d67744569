/*
 * Applies one core-file limit to the process through setrlimit.
 */
#include "runtime/CoreDump.h"

#include <sys/resource.h>

int CoreDump::enable(unsigned long limit)
{
    rlimit core;
    core.rlim_cur = limit;
    core.rlim_max = limit;
    return setrlimit(RLIMIT_CORE, &core);
}
