// On the device: the platform plugin that the environment names draws on
// the LCD itself.
#include "DisplayChoice.h"

void prepareDisplay() {}

void startDisplay() {}
