#pragma once

#include "InputDevicesDouble.h"
#include "frontpanel/panel/ControlPanelHandler.h"

#include <array>
#include <memory>

// The three button panels, "/dev/input/event3" to "event5" with key offsets
// 0, 40 and 80, opened on the double's devices.
class ButtonPanels
{
public:
    explicit ButtonPanels(InputDevicesDouble& devices);

    std::array<ControlPanelHandler*, 3> pointers() const
    {
        return {handlers_[0].get(), handlers_[1].get(), handlers_[2].get()};
    }

private:
    std::array<std::unique_ptr<ControlPanelHandler>, 3> handlers_;
};
