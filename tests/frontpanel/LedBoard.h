#pragma once

#include "InputDevicesDouble.h"

#include <QList>
#include <QStringList>

#include <map>
#include <utility>

// The LEDs of the three button panels as the program last wrote them, read
// from the device double, with every write in order ("event3 33 1").
class LedBoard
{
public:
    explicit LedBoard(InputDevicesDouble& devices) : devices_(devices) {}

    // Takes what was written since the last call.
    void poll();
    // panel 0 to 2; 0 when never written.
    int state(int panel, int led);
    // The writes since the last call of this.
    QStringList takeWrites();
    // Whether every LED in [first, last] of the panel reads state.
    bool rangeIs(int panel, int first, int last, int state);
    // Every state written to the LED, oldest first: a flash can be over
    // before the test first looks, its writes stay.
    QList<int> history(int panel, int led);

private:
    InputDevicesDouble& devices_;
    std::map<std::pair<int, int>, int> states_;
    std::map<std::pair<int, int>, QList<int>> histories_;
    QStringList writes_;
};
