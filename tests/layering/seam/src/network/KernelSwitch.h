#pragma once

// A driver that reaches past the bus interface to the Linux driver.
#include "runtime/hw/LinuxSmiBus.h"
