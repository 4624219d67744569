#pragma once

// Where the panel's input devices come from: the device's own nodes, or in
// a simulated run the stand-ins in the daemon's sandbox. Chosen by the
// build; false when the choice cannot be made good.
bool selectInputDevices();
