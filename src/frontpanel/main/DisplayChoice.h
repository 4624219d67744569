#pragma once

// Where the LCD's picture goes. On the device the platform plugin draws on
// the display; a simulated run mirrors the window into the daemon's
// sandbox and shows it on the desktop when there is one.

// Before the application object: the platform to draw with.
void prepareDisplay();
// After it: the mirror, for as long as the process lives.
void startDisplay();
