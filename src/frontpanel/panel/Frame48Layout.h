#pragma once

#include "frontpanel/panel/BasicLayout.h"

// 48 sources (panel 0 buttons 1-32, panel 1 buttons 1-16) and 48 destinations
// (panel 1 buttons 17-32, panel 2 buttons 1-32).
class Frame48Layout : public BasicLayout
{
public:
    Frame48Layout(ControlPanelHandler* panel0, ControlPanelHandler* panel1,
                  ControlPanelHandler* panel2);
};
