/*
 * Adds each path to the double before building its handler; i = 2 gives event5 with offset 80.
 */
#include "ButtonPanels.h"

#include <string>

ButtonPanels::ButtonPanels(InputDevicesDouble& devices)
{
    for (int i = 0; i < 3; ++i) {
        const std::string path = "/dev/input/event" + std::to_string(i + 3);
        devices.add(path);
        handlers_[static_cast<size_t>(i)] =
            std::make_unique<ControlPanelHandler>(QString::fromStdString(path), 40 * i);
    }
}
