#pragma once

class QWidget;
class ScreenPreset;

// The preset screens as the pool builds them, the questions before the
// lists and the lists before their menu, on the given window, with the
// variant and preset managers hearing of every connection change as the
// start-up wiring makes them. Returns the presets menu.
ScreenPreset* buildPresetScreens(QWidget* display);
