#pragma once

#include "frontpanel/panel/BasicLayout.h"

// 16 sources (panel 0 buttons 1-8 and 17-24) and 20 destinations (panel 1
// buttons 1-8 and 17-28; 17 to 20 are the audio destinations). TAKE and the
// preset buttons sit at 36 to 38, where the other frames have sources.
class Frame16Plus4AudioLayout : public BasicLayout
{
public:
    Frame16Plus4AudioLayout(ControlPanelHandler* panel0, ControlPanelHandler* panel1);
};
