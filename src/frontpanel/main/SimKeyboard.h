#pragma once

#include "frontpanel/panel/InputDeviceFile.h"

#include <QObject>

// The keyboard of a simulated run: Linux key records from
// "/dev/input/keyboard" (the relay <sandbox>/sim/keyboard.sock) posted to
// the focused widget as the keys the screens know, as the device's
// keyboard plugin would. Other codes are dropped.
class SimKeyboard : public QObject
{
public:
    static constexpr const char* kPath = "/dev/input/keyboard";

    explicit SimKeyboard(QObject* parent);

    // The toolkit's key for a Linux key code; 0 for one the screens do not use.
    static int qtKeyOf(int linuxCode);

private:
    void readRecords();

    InputDeviceFile device_;
};
