// An entry point picks the device platform: allowed.
#include "runtime/hw/DevicePlatform.h"
#include "runtime/hw/KernelDeviceIo.h"
