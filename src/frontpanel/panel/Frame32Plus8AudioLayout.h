#pragma once

#include "frontpanel/panel/BasicLayout.h"

// 32 sources (panel 0 buttons 1-32) and 40 destinations (panel 1 buttons
// 1-32, panel 2 buttons 1-8; 33 to 40 are the audio destinations).
class Frame32Plus8AudioLayout : public BasicLayout
{
public:
    Frame32Plus8AudioLayout(ControlPanelHandler* panel0, ControlPanelHandler* panel1,
                            ControlPanelHandler* panel2);
};
