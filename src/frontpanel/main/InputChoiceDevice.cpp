// On the device: the input nodes under "/", through the kernel's door.
#include "InputChoice.h"

bool selectInputDevices()
{
    return true;
}
