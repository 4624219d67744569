#pragma once

#include "frontpanel/panel/BasicLayout.h"

// 16 sources (panel 0 buttons 1-16) and 16 destinations (17-32).
class Frame16Layout : public BasicLayout
{
public:
    explicit Frame16Layout(ControlPanelHandler* panel0);
};
