// The simulation answers the Linux drivers' requests (allowed) but must not
// pick the device platform.
#include "runtime/hw/DevicePlatform.h"
#include "runtime/hw/LinuxSpiBus.h"
