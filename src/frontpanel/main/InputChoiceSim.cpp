// A simulated run: the encoder and the button panels are relays in the
// daemon's sandbox ($ZARN_SANDBOX, as the daemon reads it), which sim/panel
// or a test drives; nothing reaches a host input device.
#include "InputChoice.h"

#include "sim/PanelInputDevices.h"
#include "sim/Sandbox.h"

#include <QtGlobal>

bool selectInputDevices()
{
    // Lives as long as the process: the handlers read through it.
    static sim::PanelInputDevices devices(sim::Sandbox::chosenDirectory());
    if (!devices.start()) {
        qWarning("Cannot start the simulated input devices");
        return false;
    }
    return true;
}
