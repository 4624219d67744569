#pragma once

#include "frontpanel/panel/BasicLayout.h"

// 24 sources (panel 0 buttons 1-8 and 17-24, panel 1 buttons 1-8) and 24
// destinations (panel 1 buttons 17-24, panel 2 buttons 1-8 and 17-24).
class Frame24Layout : public BasicLayout
{
public:
    Frame24Layout(ControlPanelHandler* panel0, ControlPanelHandler* panel1,
                  ControlPanelHandler* panel2);
};
