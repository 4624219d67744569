#include "app/ZarnSystemdAccess.h"

#include "runtime/ExternalProcess.h"

bool ZarnSystemdAccess::reload(const char* unit)
{
    ExternalProcess process;
    if (process.run(kSystemctl, "systemctl", "reload", "--quiet", unit) != 0 ||
        process.waitForExit() != 0) {
        return false;
    }
    return process.getLastExitStatus() == 0;
}

bool ZarnSystemdAccess::startInBackground(ExternalProcess& process, const char* verb,
                                          const char* unit)
{
    // A previous command of this process object is reaped first, so that it
    // does not stay a zombie once the object is reused.
    process.hasExited();
    return process.run(kSystemctl, "systemctl", verb, unit) == 0;
}
