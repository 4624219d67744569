// The real controller: the Linux drivers on the nodes under "/".
#include "PlatformChoice.h"

#include "runtime/hw/DevicePlatform.h"

// The device is the frame it sits in.
bool selectPlatform(PlatformFrame)
{
    bxr::Platform::select(&bxr::DevicePlatform::getInstance());
    return true;
}

void configurePlatform(const std::vector<PlatformSlot>&, const char*) {}
