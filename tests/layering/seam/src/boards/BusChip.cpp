// A chip driver that talks to the kernel's bus interface itself instead of
// through runtime/hw's I2cBus.
#include <linux/i2c-dev.h>
