// The real controller: the Linux drivers on the nodes under "/".
#include "PlatformChoice.h"

#include "runtime/hw/DevicePlatform.h"

bool selectPlatform()
{
    bxr::Platform::select(&bxr::DevicePlatform::getInstance());
    return true;
}

void configurePlatform(const std::vector<PlatformSlot>&, const char*) {}
