// A simulated run: the encoder and the button panels are relays in the
// daemon's sandbox ($ZARN_SANDBOX, as the daemon reads it), which sim/panel
// or a test drives, and so is the keyboard; nothing reaches a host input
// device.
#include "InputChoice.h"
#include "SimKeyboard.h"

#include "sim/PanelInputDevices.h"
#include "sim/Sandbox.h"

#include <QCoreApplication>
#include <QtGlobal>

bool selectInputDevices()
{
    // Lives as long as the process: the handlers read through it.
    static sim::PanelInputDevices devices(sim::Sandbox::chosenDirectory());
    if (!devices.start()) {
        qWarning("Cannot start the simulated input devices");
        return false;
    }
    // Goes with the application object, before the devices do.
    new SimKeyboard(qApp);
    return true;
}
